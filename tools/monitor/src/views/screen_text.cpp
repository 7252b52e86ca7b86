#include "views/screen_text.h"

namespace monitor {
namespace {

bool continuesCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

size_t displayColumns(std::string_view text) {
  size_t columns = 0;
  for (char byte : text) {
    if (!continuesCharacter(byte)) ++columns;
  }
  return columns;
}

std::string clipped(std::string_view text, size_t columns) {
  if (displayColumns(text) <= columns) return std::string(text);
  if (columns == 0) return {};
  std::string result;
  size_t used = 0;
  for (char byte : text) {
    if (!continuesCharacter(byte) && ++used == columns) break;
    result += byte;
  }
  return result + "…";
}

std::string moreMarker(size_t count) { return "… " + std::to_string(count) + " more"; }

}  // namespace monitor
