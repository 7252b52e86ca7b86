// Numbers as text, independent of the global locale: a host that calls
// setlocale(LC_ALL, "de_DE.UTF-8") still gets "0.8" read and written as 0.8.
// Parsing goes through std::from_chars, writing through std::to_chars; there
// is no state, so any thread may call anything here.
#ifndef NUMBER_TEXT_NUMBER_TEXT_H
#define NUMBER_TEXT_NUMBER_TEXT_H

#include <cstdint>
#include <string>
#include <string_view>

namespace number_text {

// The whole of `text` as a decimal number: an optional sign, digits with an
// optional point, an optional exponent ("-0.25", "+3", "1e-3", ".5"). No
// spaces, hex, inf or nan; a value beyond a double's range is refused.
bool parseDecimal(std::string_view text, double &value);

// The whole of `text` as decimal digits that fit in 64 bits; no sign.
bool parseUnsigned(std::string_view text, uint64_t &value);

// The shortest text that reads back as exactly `value` ("0.1", "1e+300").
std::string shortest(double value);

// The text printf("%.*g", precision, value) gives in the "C" locale; with 9,
// every float reads back exactly. nan and inf are written "nan", "inf".
std::string general(double value, int precision);

// printf("%.*f", decimals, value) in the "C" locale.
std::string fixed(double value, int decimals);

// printf("%.*e", decimals, value) in the "C" locale.
std::string scientific(double value, int decimals);

// The same three, appended to `text`: a caller that keeps its string from one
// use to the next allocates nothing once it has grown.
void appendGeneral(std::string &text, double value, int precision);
void appendFixed(std::string &text, double value, int decimals);
void appendScientific(std::string &text, double value, int decimals);

// `text` right-aligned in `width` columns (as printf's "%10s"); longer text is
// left whole.
std::string rightAligned(std::string text, size_t width);

}  // namespace number_text

#endif  // NUMBER_TEXT_NUMBER_TEXT_H
