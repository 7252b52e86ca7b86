// The clock anchors' text: UTC to the microsecond on the proleptic Gregorian
// calendar, and monotonic readings to the nanosecond, both exact.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "sampling/clock_anchor.h"

namespace {

using namespace monitor;

std::chrono::system_clock::time_point utcAt(int64_t microseconds) {
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::microseconds(microseconds)));
}

TEST(ClockAnchor, UtcTextOnEveryKindOfDay) {
  const struct {
    int64_t microseconds;
    const char *text;
  } cases[] = {
      {0, "1970-01-01T00:00:00.000000Z"},
      {1799076871123456, "2027-01-04T15:34:31.123456Z"},
      {1709251199999999, "2024-02-29T23:59:59.999999Z"},  // a leap day's last microsecond
      {4107542400000001, "2100-03-01T00:00:00.000001Z"},  // 2100 is no leap year
      {-1, "1969-12-31T23:59:59.999999Z"},
  };
  for (const auto &c : cases) EXPECT_EQ(utcText(utcAt(c.microseconds)), c.text) << c.microseconds;
}

TEST(ClockAnchor, ReadingsAndTimesToTheirLastDigit) {
  const MonotonicClock::time_point origin(std::chrono::duration_cast<MonotonicClock::duration>(
      std::chrono::nanoseconds(12345678901234)));
  EXPECT_EQ(readingText(origin), "12345.678901234");
  EXPECT_EQ(readingText(MonotonicClock::time_point(
                std::chrono::duration_cast<MonotonicClock::duration>(std::chrono::nanoseconds(7)))),
            "0.000000007");
  ClockAnchor later{origin + std::chrono::microseconds(3600000123), utcAt(1799076871123456)};
  EXPECT_EQ(anchorText("end", later, origin),
            std::string("end utc=2027-01-04T15:34:31.123456Z clock=") + monotonicClockName() +
                " reading=15945.679024234 time=3600.000123");
  const std::string atStart = anchorText("start", later, later.monotonic);
  EXPECT_EQ(atStart.substr(atStart.rfind(' ')), " time=0.000000");
}

TEST(ClockAnchor, APairIsReadWithinOneSpan) {
  const auto before = MonotonicClock::now();
  const auto utcBefore = std::chrono::system_clock::now();
  const ClockAnchor anchor = readClockAnchor();
  const auto after = MonotonicClock::now();
  const auto utcAfter = std::chrono::system_clock::now();
  EXPECT_LE(before, anchor.monotonic);
  EXPECT_LE(anchor.monotonic, after);
  // The wall clock may be set meanwhile; it rarely is.
  EXPECT_LE(utcBefore, anchor.utc);
  EXPECT_LE(anchor.utc, utcAfter);
}

}  // namespace
