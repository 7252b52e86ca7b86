#include <escaped_text/escaped_text.h>

#include <cstdint>
#include <iterator>

namespace escaped_text {
namespace {

struct Range {
  char32_t first, last;
};

// The characters not shown as they are, in order: the controls, the line and
// paragraph separators (Zl, Zp), the format characters (Cf), private use (Co)
// and surrogates (Cs), as Unicode 15 assigns them. Noncharacters are told
// apart in shownAsIs.
constexpr Range kHidden[] = {
    {0x0000, 0x001F},   {0x007F, 0x009F},   {0x00AD, 0x00AD},   {0x0600, 0x0605},
    {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},
    {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},
    {0x2060, 0x206F},   {0xD800, 0xF8FF},   {0xFDD0, 0xFDEF},   {0xFEFF, 0xFEFF},
    {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F},
    {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE007F}, {0xF0000, 0x10FFFF},
};

constexpr char kHex[] = "0123456789abcdef";

bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The character that starts `text` at `at`, with the bytes it takes in
// `length`; false for a byte that starts no valid UTF-8 sequence (a lone
// continuation byte, an overlong form, a surrogate, beyond U+10FFFF, cut
// short), which then counts as one byte.
bool decode(std::string_view text, size_t at, char32_t &character, size_t &length) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  length = 1;
  if (lead < 0x80) {
    character = lead;
    return true;
  }
  // The second byte's range rules out the overlong forms, the surrogates and
  // what lies beyond U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  size_t needed = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 2;
    character = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 3;
    character = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 4;
    character = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return false;
  }
  if (text.size() - at < needed) return false;
  if (byte(1) < low || byte(1) > high) return false;
  for (size_t i = 1; i < needed; ++i) {
    if (!continuation(byte(i))) return false;
    character = (character << 6) | (byte(i) & 0x3F);
  }
  length = needed;
  return true;
}

void appendHex(std::string &out, uint32_t value, int digits) {
  for (int d = digits - 1; d >= 0; --d) out += kHex[(value >> (4 * d)) & 0xF];
}

}  // namespace

bool shownAsIs(char32_t character) {
  if ((character & 0xFFFE) == 0xFFFE) return false;  // U+FFFE, U+FFFF in every plane
  if (character > 0x10FFFF) return false;
  for (const Range &range : kHidden) {
    if (character < range.first) return true;
    if (character <= range.last) return false;
  }
  return true;
}

bool validUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    char32_t character = 0;
    size_t length = 0;
    if (!decode(text, at, character, length)) return false;
    at += length;
  }
  return true;
}

std::string escaped(std::string_view text, std::string_view alsoEscaped) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    char32_t character = 0;
    size_t length = 0;
    const bool valid = decode(text, at, character, length);
    if (valid && character < 0x80 &&
        alsoEscaped.find(static_cast<char>(character)) != std::string_view::npos) {
      out += '\\';
      out += static_cast<char>(character);
    } else if (valid && shownAsIs(character)) {
      out.append(text, at, length);
    } else if (!valid || character < 0x80) {
      out += "\\x";
      appendHex(out, static_cast<unsigned char>(text[at]), 2);
    } else if (character <= 0xFFFF) {
      out += "\\u";
      appendHex(out, character, 4);
    } else {
      out += "\\U";
      appendHex(out, character, 8);
    }
    at += length;
  }
  return out;
}

std::string messagePart(std::string_view text, size_t bytes) {
  if (text.size() <= bytes) return escaped(text, "");
  return escaped(text.substr(0, bytes), "") + "...";
}

std::string jsonEscaped(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  for (size_t at = 0; at < json.size();) {
    char32_t character = 0;
    size_t length = 0;
    // Outside a string valid JSON holds ASCII only, and nothing hidden but the
    // white space between tokens, which stays as it is.
    if (!decode(json, at, character, length)) {
      out += "\\ufffd";
    } else if (shownAsIs(character) || character == '\t' || character == '\n' ||
               character == '\r') {
      out.append(json, at, length);
    } else if (character <= 0xFFFF) {
      out += "\\u";
      appendHex(out, character, 4);
    } else {
      const char32_t above = character - 0x10000;
      out += "\\u";
      appendHex(out, 0xD800 + (above >> 10), 4);
      out += "\\u";
      appendHex(out, 0xDC00 + (above & 0x3FF), 4);
    }
    at += length;
  }
  return out;
}

}  // namespace escaped_text
