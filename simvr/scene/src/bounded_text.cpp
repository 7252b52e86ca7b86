#include "bounded_text.h"

namespace simvr::scene {
namespace {

constexpr std::string_view kEllipsis = "...";

bool continuesCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string shortened(std::string_view text, size_t limit) {
  if (text.size() <= limit) return std::string(text);
  if (limit <= kEllipsis.size()) return std::string(kEllipsis.substr(0, limit));
  const size_t kept = limit - kEllipsis.size();
  size_t head = kept - kept / 2;
  size_t tail = text.size() - kept / 2;
  while (head > 0 && continuesCharacter(text[head])) --head;
  while (tail < text.size() && continuesCharacter(text[tail])) ++tail;
  return std::string(text.substr(0, head)) + std::string(kEllipsis) +
         std::string(text.substr(tail));
}

std::string printable(std::string text) {
  for (char &c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return text;
}

}  // namespace simvr::scene
