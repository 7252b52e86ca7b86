// A value from the command line or the environment as a message quotes it.
#ifndef HALVEX_MONITOR_SHOWN_VALUE_H
#define HALVEX_MONITOR_SHOWN_VALUE_H

#include <string>
#include <string_view>

namespace monitor {

// One line of bounded length that never shows a token: a URL's "token=..."
// as "token=***" (as the simulated runtime shows a remote URL), at most 256
// bytes, hidden characters escaped.
std::string shownValue(std::string_view value);

}  // namespace monitor

#endif  // HALVEX_MONITOR_SHOWN_VALUE_H
