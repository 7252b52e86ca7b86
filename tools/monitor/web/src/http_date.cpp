#include "http_date.h"

#include <cstdint>

namespace monitor {
namespace {

constexpr const char *kDays[] = {"Thu", "Fri", "Sat", "Sun",
                                 "Mon", "Tue", "Wed"};  // 1970-01-01 a Thursday
constexpr const char *kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void twoDigits(std::string &text, int64_t value) {
  text += static_cast<char>('0' + value / 10);
  text += static_cast<char>('0' + value % 10);
}

}  // namespace

void writeHttpDate(std::string &text, std::chrono::system_clock::time_point when) {
  const int64_t seconds =
      std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
  const int64_t since = seconds < 0 ? 0 : seconds;
  const int64_t days = since / 86400;
  const int64_t inDay = since % 86400;

  // The civil date of a day count, in the proleptic Gregorian calendar, with
  // years taken from March so that the leap day comes last.
  const int64_t shifted = days + 719468;
  const int64_t era = shifted / 146097;
  const int64_t dayOfEra = shifted - era * 146097;
  const int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  const int64_t day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
  const int64_t month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
  const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

  text.clear();
  text += kDays[days % 7];
  text += ", ";
  twoDigits(text, day);
  text += ' ';
  text += kMonths[month - 1];
  text += ' ';
  // Four digits up to 9999; the clock will not pass that while this runs.
  twoDigits(text, (year / 100) % 100);
  twoDigits(text, year % 100);
  text += ' ';
  twoDigits(text, inDay / 3600);
  text += ':';
  twoDigits(text, inDay / 60 % 60);
  text += ':';
  twoDigits(text, inDay % 60);
  text += " GMT";
}

std::string httpDate(std::chrono::system_clock::time_point when) {
  std::string text;
  writeHttpDate(text, when);
  return text;
}

}  // namespace monitor
