// The monitor's exit statuses: the program exits with these, and its usage
// text lists them, with what each means, from kExitStatuses.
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
  kWriteFailed = 5,
  kBadScene = 6,
};

struct ExitStatus {
  ExitCode code;
  const char *meaning;
};

// Every status in order, with what the usage text says of it.
inline constexpr ExitStatus kExitStatuses[] = {
    {kDone, "done"},
    {kSetupFailed,
     "setup failed (recording file, simulated runtime, OSC socket, web address, --realtime)"},
    {kBadOptions, "bad options"},
    {kBadLibrary, "libHalvex or, on Windows, openvr_api.dll missing or lacking an export"},
    {kRefused, "connection refused"},
    {kWriteFailed,
     "a recording or standard output could not be written (in every mode, --help, --list and "
     "--print-env too)"},
    {kBadScene, "the --scene file cannot be read or holds no scene"},
};

// "Exit status: 0 done, 1 setup failed (...), ... 6 the --scene file cannot
// be read or holds no scene.\n": the usage text's last paragraph, in lines of
// at most 78 columns.
std::string exitStatusText();

// Prints "halvex-monitor: MESSAGE" on standard error and returns `code`, for
// the program to exit with.
int fail(int code, const std::string &message);

}  // namespace monitor

#endif  // HALVEX_MONITOR_EXIT_CODES_H
