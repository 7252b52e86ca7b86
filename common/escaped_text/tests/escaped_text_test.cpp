// The one rule for text from outside: printable UTF-8 passes as it is, every
// control, separator, format character and byte that is not UTF-8 is escaped,
// for a terminal as \x / \u / \U, for JSON as \u escapes that read back as
// the same characters.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include <escaped_text/escaped_text.h>

namespace escaped_text {
namespace {

struct EscapeCase {
  const char *what;
  std::string given;
  std::string shown;  // escaped(given)
};

TEST(EscapedTextTest, ShowsPrintableTextAsItIsAndEscapesTheRest) {
  const EscapeCase cases[] = {
      {"plain", "SIM-CTL-R001", "SIM-CTL-R001"},
      {"empty", "", ""},
      {"spaces and punctuation", "VIVE Controller MV (2) \"x\" 'y' ~",
       "VIVE Controller MV (2) \"x\" 'y' ~"},
      {"Latin letters",
       "\xc3\x9cn\xc3\xaf"
       "c\xc3\xb6"
       "de",
       "\xc3\x9cn\xc3\xaf"
       "c\xc3\xb6"
       "de"},
      {"emoji, beyond U+FFFF", "\xf0\x9f\x98\x80 \xf0\x9f\x8e\xae",
       "\xf0\x9f\x98\x80 \xf0\x9f\x8e\xae"},
      {"CJK and a no-break space", "\xe6\x97\xa5\xc2\xa0\xe6\x9c\xac",
       "\xe6\x97\xa5\xc2\xa0\xe6\x9c\xac"},
      {"a combining accent", "e\xcc\x81", "e\xcc\x81"},
      {"the replacement character", "\xef\xbf\xbd", "\xef\xbf\xbd"},
      {"the last character of the BMP before the specials", "\xef\xbf\xbc", "\xef\xbf\xbc"},
      {"a backslash", "a\\x1b", "a\\\\x1b"},
      {"C0 controls", std::string("\x1b[2J\r\n\t\0x", 9), "\\x1b[2J\\x0d\\x0a\\x09\\x00x"},
      {"DEL", "a\x7f", "a\\x7f"},
      {"C1 CSI, as UTF-8",
       "\xc2\x9b"
       "2J",
       "\\u009b2J"},
      {"C1's ends", "\xc2\x80\xc2\x9f", "\\u0080\\u009f"},
      {"line and paragraph separators",
       "a\xe2\x80\xa8"
       "b\xe2\x80\xa9",
       "a\\u2028b\\u2029"},
      {"bidi embeddings and overrides",
       "\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x80\xae",
       "\\u202a\\u202b\\u202c\\u202d\\u202e"},
      {"bidi isolates", "\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9",
       "\\u2066\\u2067\\u2068\\u2069"},
      {"left-to-right and right-to-left marks, Arabic letter mark",
       "\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c", "\\u200e\\u200f\\u061c"},
      {"zero-width space, joiners, word joiner", "\xe2\x80\x8b\xe2\x80\x8c\xe2\x80\x8d\xe2\x81\xa0",
       "\\u200b\\u200c\\u200d\\u2060"},
      {"byte order mark and soft hyphen",
       "\xef\xbb\xbf"
       "a\xc2\xad"
       "b",
       "\\ufeffa\\u00adb"},
      {"private use and noncharacters", "\xee\x80\x80\xef\xb7\x90\xef\xbf\xbe\xef\xbf\xbf",
       "\\ue000\\ufdd0\\ufffe\\uffff"},
      {"tags and a plane-16 private character", "\xf3\xa0\x80\x81\xf4\x8f\xbf\xbd",
       "\\U000e0001\\U0010fffd"},
      {"a lone continuation byte and a bad lead",
       "a\x80"
       "b\xff\xfe",
       "a\\x80b\\xff\\xfe"},
      {"a sequence cut short, then ASCII",
       "\xe2\x80"
       "a",
       "\\xe2\\x80a"},
      {"a sequence cut at the end", "ok\xf0\x9f\x98", "ok\\xf0\\x9f\\x98"},
      {"overlong forms", "\xc0\xaf\xe0\x80\xaf\xc1\xbf", "\\xc0\\xaf\\xe0\\x80\\xaf\\xc1\\xbf"},
      {"an encoded surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80\xf5\x80", "\\xf4\\x90\\x80\\x80\\xf5\\x80"},
  };
  for (const EscapeCase &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(escaped(c.given), c.shown);
  }
}

TEST(EscapedTextTest, TellsValidUtf8) {
  for (const std::string valid : {"", "SIM-1", "\xc3\x9c", "\xf0\x9f\x8e\xae", "\xc2\x9b",
                                  "\xef\xbf\xbf", "\xf4\x8f\xbf\xbf"}) {
    EXPECT_TRUE(validUtf8(valid)) << escaped(valid);
  }
  for (const std::string invalid : {"\x80", "ok\xff", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80",
                                    "\xf4\x90\x80\x80", "\xe2\x80",
                                    "\xe2\x80"
                                    "a"}) {
    EXPECT_FALSE(validUtf8(invalid)) << escaped(invalid);
  }
}

TEST(EscapedTextTest, EscapesTheCharactersAskedForWithABackslash) {
  EXPECT_EQ(escaped("a\"b\\c\x1b", "\"\\"), "a\\\"b\\\\c\\x1b");
  EXPECT_EQ(escaped("C:\\dir\\x.dll", ""), "C:\\dir\\x.dll");
  EXPECT_EQ(escaped("key=value", "="), "key\\=value");
}

TEST(EscapedTextTest, AMessagePartIsBoundedAndEscaped) {
  EXPECT_EQ(messagePart("C:\\dir\x1b", 64), "C:\\dir\\x1b");
  EXPECT_EQ(messagePart("abcdef", 6), "abcdef");
  EXPECT_EQ(messagePart("abcdefg", 6), "abcdef...");
  // A cut inside a character leaves its first bytes, escaped.
  EXPECT_EQ(messagePart("abcde\xc3\xa9", 6), "abcde\\xc3...");
  EXPECT_EQ(messagePart(std::string(100000, '\n'), 4), "\\x0a\\x0a\\x0a\\x0a...");
}

struct JsonCase {
  const char *what;
  std::string given;    // a JSON text as nlohmann::json writes it
  std::string written;  // jsonEscaped(given)
  std::string value;    // the string the written text reads back as
};

TEST(EscapedTextTest, JsonKeepsItsValuesButNoHiddenCharacter) {
  const JsonCase cases[] = {
      {"plain", "\"SIM-1\"", "\"SIM-1\"", "SIM-1"},
      {"printable UTF-8 as it is", "\"\xc3\x9cn\xc3\xaf \xf0\x9f\x98\x80\"",
       "\"\xc3\x9cn\xc3\xaf \xf0\x9f\x98\x80\"", "\xc3\x9cn\xc3\xaf \xf0\x9f\x98\x80"},
      {"escapes JSON has already", R"("a\"b\\c\u001b")", R"("a\"b\\c\u001b")", "a\"b\\c\x1b"},
      {"DEL and C1",
       "\"\x7f\xc2\x9b"
       "2J\"",
       R"("\u007f\u009b2J")",
       "\x7f\xc2\x9b"
       "2J"},
      {"separators and bidi controls", "\"\xe2\x80\xa8\xe2\x80\xae\xe2\x81\xa6\"",
       R"("\u2028\u202e\u2066")", "\xe2\x80\xa8\xe2\x80\xae\xe2\x81\xa6"},
      {"a hidden character beyond U+FFFF as a surrogate pair", "\"\xf3\xa0\x80\x81\"",
       R"("\udb40\udc01")", "\xf3\xa0\x80\x81"},
      {"bytes that are not UTF-8", "\"a\xff\xc2\"", R"("a\ufffd\ufffd")",
       "a\xef\xbf\xbd\xef\xbf\xbd"},
  };
  for (const JsonCase &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string written = jsonEscaped(c.given);
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(nlohmann::json::parse(written).get<std::string>(), c.value);
  }
  // The white space of an indented dump is no string's and stays.
  const nlohmann::json object = {{"serial", "x\xc2\x85y"}, {"n", 1}};
  EXPECT_EQ(jsonEscaped(object.dump(1, '\t')), "{\n\t\"n\": 1,\n\t\"serial\": \"x\\u0085y\"\n}");
}

TEST(EscapedTextTest, ShowsAsItIsExactlyTheCharactersOutsideTheHiddenRanges) {
  struct Edge {
    char32_t character;
    bool shown;
  };
  const Edge edges[] = {
      {0x1F, false},   {0x20, true},     {0x7E, true},      {0x7F, false},     {0x9F, false},
      {0xA0, true},    {0xAC, true},     {0xAD, false},     {0xAE, true},      {0x200A, true},
      {0x200B, false}, {0x200F, false},  {0x2010, true},    {0x2027, true},    {0x2028, false},
      {0x202E, false}, {0x202F, true},   {0x205F, true},    {0x2060, false},   {0x206F, false},
      {0x2070, true},  {0xD7FF, true},   {0xD800, false},   {0xF8FF, false},   {0xF900, true},
      {0xFDCF, true},  {0xFDD0, false},  {0xFDEF, false},   {0xFDF0, true},    {0xFEFE, true},
      {0xFEFF, false}, {0xFF00, true},   {0xFFF8, true},    {0xFFF9, false},   {0xFFFB, false},
      {0xFFFC, true},  {0xFFFD, true},   {0xFFFE, false},   {0x10000, true},   {0x1FFFE, false},
      {0x1F600, true}, {0xDFFFD, true},  {0xE0000, false},  {0xE007F, false},  {0xE0080, true},
      {0xEFFFD, true}, {0xF0000, false}, {0x10FFFF, false}, {0x110000, false},
  };
  for (const Edge &edge : edges) {
    SCOPED_TRACE(static_cast<uint32_t>(edge.character));
    EXPECT_EQ(shownAsIs(edge.character), edge.shown);
  }
}

}  // namespace
}  // namespace escaped_text
