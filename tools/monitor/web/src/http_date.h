// The Date header's value: an IMF-fixdate ("Sun, 06 Nov 1994 08:49:37 GMT"),
// in English whatever the locale, computed from the days since 1970.
#ifndef HALVEX_MONITOR_WEB_HTTP_DATE_H
#define HALVEX_MONITOR_WEB_HTTP_DATE_H

#include <chrono>
#include <string>

namespace monitor {

// Into `text`, which keeps its room; a time before 1970 reads as 1970.
void writeHttpDate(std::string &text, std::chrono::system_clock::time_point when);

std::string httpDate(std::chrono::system_clock::time_point when);

}  // namespace monitor

#endif  // HALVEX_MONITOR_WEB_HTTP_DATE_H
