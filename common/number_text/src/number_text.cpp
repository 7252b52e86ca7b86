#include <number_text/number_text.h>

#include <algorithm>
#include <charconv>
#include <system_error>

namespace number_text {
namespace {

// Enough for any double in fixed notation (309 digits before the point) with
// the longest precision accepted.
constexpr int kMaxPrecision = 100;
constexpr size_t kBufferSize = 320 + kMaxPrecision;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// sign? (digits ('.' digits?)? | '.' digits) (('e'|'E') sign? digits)?
bool isDecimal(std::string_view text) {
  size_t i = 0;
  auto digits = [&] {
    const size_t start = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    return i - start;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == text.size();
}

template <typename... Format>
void append(std::string &text, double value, Format... format) {
  char buffer[kBufferSize];
  const std::to_chars_result result =
      std::to_chars(buffer, buffer + sizeof buffer, value, format...);
  if (result.ec != std::errc()) {
    text += '?';
    return;
  }
  text.append(buffer, result.ptr);
}

template <typename... Format>
std::string write(double value, Format... format) {
  std::string text;
  append(text, value, format...);
  return text;
}

int clampedPrecision(int precision) { return std::clamp(precision, 0, kMaxPrecision); }

}  // namespace

bool parseDecimal(std::string_view text, double &value) {
  if (!isDecimal(text)) return false;
  // from_chars takes no leading '+'.
  if (text.front() == '+') text.remove_prefix(1);
  double parsed = 0.0;
  const std::from_chars_result result =
      std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
  value = parsed;
  return true;
}

bool parseUnsigned(std::string_view text, uint64_t &value) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), isDigit)) return false;
  uint64_t parsed = 0;
  const std::from_chars_result result =
      std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
  value = parsed;
  return true;
}

std::string shortest(double value) { return write(value); }

std::string general(double value, int precision) {
  return write(value, std::chars_format::general, clampedPrecision(precision));
}

std::string fixed(double value, int decimals) {
  return write(value, std::chars_format::fixed, clampedPrecision(decimals));
}

std::string scientific(double value, int decimals) {
  return write(value, std::chars_format::scientific, clampedPrecision(decimals));
}

void appendGeneral(std::string &text, double value, int precision) {
  append(text, value, std::chars_format::general, clampedPrecision(precision));
}

void appendFixed(std::string &text, double value, int decimals) {
  append(text, value, std::chars_format::fixed, clampedPrecision(decimals));
}

void appendScientific(std::string &text, double value, int decimals) {
  append(text, value, std::chars_format::scientific, clampedPrecision(decimals));
}

std::string rightAligned(std::string text, size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

}  // namespace number_text
