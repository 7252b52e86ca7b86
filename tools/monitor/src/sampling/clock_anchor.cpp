#include "sampling/clock_anchor.h"

#include <charconv>
#include <cstdint>

namespace monitor {
namespace {

// `value` in decimal, at least `width` digits with leading zeros.
void appendPadded(std::string &text, int64_t value, int width) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  for (auto length = end - digits; length < width; ++length) text += '0';
  text.append(digits, end);
}

// Year, month and day of a count of days since 1970-01-01 (proleptic
// Gregorian calendar, in eras of 400 years).
void civilDate(int64_t days, int64_t &year, int &month, int &day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // from March
  day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

// Seconds and nanoseconds as "S.NNNNNNNNN" with `decimals` of the nine.
std::string secondsText(int64_t nanoseconds, int decimals) {
  std::string text;
  if (nanoseconds < 0) {
    text += '-';
    nanoseconds = -nanoseconds;
  }
  appendPadded(text, nanoseconds / 1000000000, 1);
  text += '.';
  int64_t fraction = nanoseconds % 1000000000;
  for (int cut = 9; cut > decimals; --cut) fraction /= 10;
  appendPadded(text, fraction, decimals);
  return text;
}

int64_t nanosecondsOf(MonotonicClock::duration span) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(span).count();
}

}  // namespace

const char *monotonicClockName() {
#ifdef _WIN32
  return "QueryPerformanceCounter";
#else
  return "CLOCK_MONOTONIC";
#endif
}

ClockAnchor readClockAnchor() {
  ClockAnchor best;
  auto bestGap = MonotonicClock::duration::max();
  // A preemption between the readings shows as a wide gap; a few tries find
  // a pair without one.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const auto before = MonotonicClock::now();
    const auto utc = std::chrono::system_clock::now();
    const auto after = MonotonicClock::now();
    if (after - before < bestGap) {
      bestGap = after - before;
      best = {before + (after - before) / 2, utc};
    }
  }
  return best;
}

std::string utcText(std::chrono::system_clock::time_point utc) {
  const int64_t microseconds =
      std::chrono::duration_cast<std::chrono::microseconds>(utc.time_since_epoch()).count();
  const int64_t perDay = int64_t{86400} * 1000000;
  int64_t days = microseconds / perDay, inDay = microseconds % perDay;
  if (inDay < 0) {
    inDay += perDay;
    --days;
  }
  int64_t year = 0;
  int month = 0, day = 0;
  civilDate(days, year, month, day);
  const int64_t seconds = inDay / 1000000;
  std::string text;
  appendPadded(text, year, 4);
  text += '-';
  appendPadded(text, month, 2);
  text += '-';
  appendPadded(text, day, 2);
  text += 'T';
  appendPadded(text, seconds / 3600, 2);
  text += ':';
  appendPadded(text, seconds / 60 % 60, 2);
  text += ':';
  appendPadded(text, seconds % 60, 2);
  text += '.';
  appendPadded(text, inDay % 1000000, 6);
  text += 'Z';
  return text;
}

std::string readingText(MonotonicClock::time_point reading) {
  return secondsText(nanosecondsOf(reading.time_since_epoch()), 9);
}

std::string anchorText(const char *which, const ClockAnchor &anchor,
                       MonotonicClock::time_point origin) {
  return std::string(which) + " utc=" + utcText(anchor.utc) + " clock=" + monotonicClockName() +
         " reading=" + readingText(anchor.monotonic) +
         " time=" + secondsText(nanosecondsOf(anchor.monotonic - origin), 6);
}

room_stream::StartAnchor startAnchorOf(const ClockAnchor &anchor) {
  return {utcText(anchor.utc), monotonicClockName(),
          std::chrono::duration<double>(anchor.monotonic.time_since_epoch()).count()};
}

}  // namespace monitor
