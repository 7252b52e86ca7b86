// Text from outside (a runtime's serial numbers and model names, another
// machine's stream) made safe for a terminal and for a line of JSON: nothing in
// it can move the cursor, change the terminal's state, reorder what follows
// or break a line, and what cannot be shown is written so that it can be read.
// No state, no locale: the same answer on every platform.
#ifndef ESCAPED_TEXT_ESCAPED_TEXT_H
#define ESCAPED_TEXT_ESCAPED_TEXT_H

#include <string>
#include <string_view>

namespace escaped_text {

// Whether the character is shown as it is. Not: the controls (C0, DEL, C1),
// the line and paragraph separators, every format character (the
// bidirectional controls, zero-width spaces and joiners, the byte order mark,
// the tags...), private-use characters, noncharacters and surrogates.
bool shownAsIs(char32_t character);

// Whether all of `text` is valid UTF-8, by the rule escaped() applies.
bool validUtf8(std::string_view text);

// `text` with each character that is not shown as it is written as an escape:
// \xNN for a byte that is no part of valid UTF-8 and for the ASCII controls
// (C0 and DEL), \uNNNN for any other character (\UNNNNNNNN above U+FFFF),
// lower-case hex; each ASCII character of `alsoEscaped` gets a backslash in
// front. A backslash itself is escaped by default, so that every escape reads
// one way.
std::string escaped(std::string_view text, std::string_view alsoEscaped = "\\");

// At most `bytes` bytes of `text`, escaped as escaped(text, "") (a backslash
// stays as it is: these are file names and URLs), with "..." after a cut: text
// from outside as one line of bounded length in a message.
std::string messagePart(std::string_view text, size_t bytes);

// A JSON text with each character of its strings that is not shown as it is
// written as a JSON escape (\u009b; a pair of them above U+FFFF), so that the
// values read back the same and the line holds no control. A byte that is no
// part of valid UTF-8 becomes \ufffd, the replacement character, so the result
// is always valid UTF-8 (nlohmann::json's dump with error_handler_t::replace
// gives such text already).
std::string jsonEscaped(std::string_view json);

}  // namespace escaped_text

#endif  // ESCAPED_TEXT_ESCAPED_TEXT_H
