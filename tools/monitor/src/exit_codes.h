// The monitor's exit statuses, one list for the program and its usage text.
#ifndef HALVEX_MONITOR_EXIT_CODES_H
#define HALVEX_MONITOR_EXIT_CODES_H

#include <string>

namespace monitor {

enum ExitCode {
  kDone = 0,
  kSetupFailed = 1,
  kBadOptions = 2,
  kBadLibrary = 3,
  kRefused = 4,
  kWriteFailed = 5,  // a recording or standard output could not be written
  kBadScene = 6,     // the --scene file cannot be read or holds no scene
};

// Prints "halvex-monitor: MESSAGE" on standard error and returns `code`, for
// the program to exit with.
int fail(int code, const std::string &message);

}  // namespace monitor

#endif  // HALVEX_MONITOR_EXIT_CODES_H
