// Numbers read and written the same whatever locale the process has set.
#include <test_support/comma_decimal_locale.h>

#include <number_text/number_text.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace halvex_test {
namespace {

std::string printfInCLocale(const char *pattern, int precision, double value) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, pattern, precision, value);
  return buffer;
}

const std::vector<double> &awkwardValues() {
  static const std::vector<double> values{
      0.0,
      -0.0,
      0.8,
      -0.25,
      1.0 / 3.0,
      0.30000001192092896,  // the float 0.3
      123456789.0,
      1e-7,
      1e21,
      -1e300,
      5e-324,
      std::numeric_limits<double>::max(),
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
      std::numeric_limits<double>::quiet_NaN(),
  };
  return values;
}

TEST(NumberText, ParsesWholeDecimalNumbersOnly) {
  struct Case {
    const char *text;
    bool accepted;
    double value;
  };
  const Case cases[] = {
      {"0.8", true, 0.8},    {"-0.25", true, -0.25}, {"+3", true, 3.0},
      {".5", true, 0.5},     {"5.", true, 5.0},      {"1e-3", true, 1e-3},
      {"2E+2", true, 200.0}, {"-0", true, -0.0},     {"0.100000001", true, 0.100000001},
      {"", false, 0},        {"0,8", false, 0},      {" 1", false, 0},
      {"1 ", false, 0},      {"+-1", false, 0},      {"--1", false, 0},
      {".", false, 0},       {"-", false, 0},        {"1e", false, 0},
      {"1e+", false, 0},     {"e5", false, 0},       {"0x10", false, 0},
      {"inf", false, 0},     {"nan", false, 0},      {"infinity", false, 0},
      {"1e999", false, 0},   {"-1e999", false, 0},   {"1.2.3", false, 0},
      {"12abc", false, 0},
  };
  for (const Case &c : cases) {
    double value = -123.0;
    EXPECT_EQ(number_text::parseDecimal(c.text, value), c.accepted) << '"' << c.text << '"';
    if (c.accepted) {
      EXPECT_EQ(value, c.value) << c.text;
      EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
    } else {
      EXPECT_EQ(value, -123.0) << "a refused text changed the value: " << c.text;
    }
  }
  // A string_view that ends before a digit that follows in memory.
  const std::string longer = "0.75";
  double value = 0.0;
  ASSERT_TRUE(number_text::parseDecimal(std::string_view(longer).substr(0, 3), value));
  EXPECT_EQ(value, 0.7);
}

TEST(NumberText, ParsesUnsignedDigitsThatFit) {
  struct Case {
    const char *text;
    bool accepted;
    uint64_t value;
  };
  const Case cases[] = {
      {"0", true, 0},
      {"63", true, 63},
      {"007", true, 7},
      {"18446744073709551615", true, 18446744073709551615ull},
      {"18446744073709551616", false, 0},
      {"", false, 0},
      {"-1", false, 0},
      {"+1", false, 0},
      {" 1", false, 0},
      {"1.0", false, 0},
      {"1e3", false, 0},
      {"0x1", false, 0},
  };
  for (const Case &c : cases) {
    uint64_t value = 99;
    EXPECT_EQ(number_text::parseUnsigned(c.text, value), c.accepted) << '"' << c.text << '"';
    EXPECT_EQ(value, c.accepted ? c.value : 99u) << c.text;
  }
}

TEST(NumberText, WritesWhatPrintfWritesInTheCLocale) {
  ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  for (double value : awkwardValues()) {
    for (int precision : {1, 6, 9, 17}) {
      EXPECT_EQ(number_text::general(value, precision), printfInCLocale("%.*g", precision, value))
          << value << " precision " << precision;
      EXPECT_EQ(number_text::scientific(value, precision),
                printfInCLocale("%.*e", precision, value))
          << value << " precision " << precision;
    }
    for (int decimals : {0, 3, 6}) {
      EXPECT_EQ(number_text::fixed(value, decimals), printfInCLocale("%.*f", decimals, value))
          << value << " decimals " << decimals;
    }
  }
}

// The append forms keep what the string holds and add the same text.
TEST(NumberText, AppendsTheSameTextAfterWhatIsThere) {
  for (double value : awkwardValues()) {
    std::string text = "x=";
    number_text::appendFixed(text, value, 4);
    text += ' ';
    number_text::appendGeneral(text, value, 9);
    text += ' ';
    number_text::appendScientific(text, value, 1);
    EXPECT_EQ(text, "x=" + number_text::fixed(value, 4) + " " + number_text::general(value, 9) +
                        " " + number_text::scientific(value, 1))
        << value;
  }
}

TEST(NumberText, ShortestTextReadsBackExactly) {
  for (double value : awkwardValues()) {
    if (!std::isfinite(value)) continue;
    const std::string text = number_text::shortest(value);
    double back = 0.0;
    ASSERT_TRUE(number_text::parseDecimal(text, back)) << text;
    EXPECT_EQ(back, value) << text;
    EXPECT_EQ(std::signbit(back), std::signbit(value)) << text;
  }
  EXPECT_EQ(number_text::shortest(0.1), "0.1");
  EXPECT_EQ(number_text::shortest(1e300), "1e+300");
}

TEST(NumberText, SameTextUnderACommaDecimalLocale) {
  std::vector<std::string> before;
  for (double value : awkwardValues()) {
    before.push_back(number_text::shortest(value) + " " + number_text::general(value, 9) + " " +
                     number_text::fixed(value, 6) + " " + number_text::scientific(value, 2));
  }
  const CommaDecimalLocale locale;
  ASSERT_EQ(locale.problem(), "");

  for (size_t i = 0; i < awkwardValues().size(); ++i) {
    const double value = awkwardValues()[i];
    EXPECT_EQ(number_text::shortest(value) + " " + number_text::general(value, 9) + " " +
                  number_text::fixed(value, 6) + " " + number_text::scientific(value, 2),
              before[i]);
  }
  double value = 0.0;
  EXPECT_TRUE(number_text::parseDecimal("0.8", value));
  EXPECT_EQ(value, 0.8);
  EXPECT_FALSE(number_text::parseDecimal("0,8", value));
}

TEST(NumberText, RightAlignsInAColumn) {
  EXPECT_EQ(number_text::rightAligned("nan", 6), "   nan");
  EXPECT_EQ(number_text::rightAligned("123456", 3), "123456");
  EXPECT_EQ(number_text::rightAligned("", 2), "  ");
}

}  // namespace
}  // namespace halvex_test
