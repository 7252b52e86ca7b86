// The Date header's text for instants whose calendar is easy to get wrong:
// the epoch, leap days of a year divisible by 400 and of one divisible by 100
// only, and a last second of a year.
#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <locale>

#include "http_date.h"

namespace {

TEST(HttpDate, WritesImfFixdateInEnglishForEveryCalendarCorner) {
  struct Case {
    long long seconds;  // since 1970-01-01 00:00:00 UTC
    const char *text;
  };
  const Case cases[] = {
      {0, "Thu, 01 Jan 1970 00:00:00 GMT"},
      {-5, "Thu, 01 Jan 1970 00:00:00 GMT"},  // before the epoch: the epoch
      {784111777, "Sun, 06 Nov 1994 08:49:37 GMT"},
      {951782400, "Tue, 29 Feb 2000 00:00:00 GMT"},
      {4107542399, "Sun, 28 Feb 2100 23:59:59 GMT"},
      {4107542400, "Mon, 01 Mar 2100 00:00:00 GMT"},  // 2100 has no 29 February
      {1798761600, "Fri, 01 Jan 2027 00:00:00 GMT"},
      {7258118399, "Tue, 31 Dec 2199 23:59:59 GMT"},
  };
  // A locale of another language set for the program changes nothing.
  const char *set = std::setlocale(LC_ALL, "de_DE.UTF-8");
  std::string text = "room kept from before";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.seconds);
    const auto when = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(c.seconds)));
    EXPECT_EQ(monitor::httpDate(when), c.text);
    monitor::writeHttpDate(text, when);
    EXPECT_EQ(text, c.text);
  }
  if (set != nullptr) std::setlocale(LC_ALL, "C");
}

}  // namespace
