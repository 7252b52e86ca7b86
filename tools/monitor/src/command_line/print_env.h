// halvex-monitor --print-env: the environment that points any host at the
// simulated runtime, as lines for a shell: POSIX sh (`eval "$(halvex-monitor
// --print-env=sh)"`), PowerShell or cmd.exe.
#ifndef HALVEX_MONITOR_PRINT_ENV_H
#define HALVEX_MONITOR_PRINT_ENV_H

#include <string>

#include "command_line/options.h"

namespace monitor {

// Prints `export NAME='value'` lines (PowerShell: `$env:NAME = 'value'`,
// cmd.exe: `set "NAME=value"`): VR_OVERRIDE (the simulated runtime's
// directory), VR_CONFIG_PATH, VR_LOG_PATH and VR_PATHREG_OVERRIDE (inside the
// user's one directory for them, made once and reused, see
// hostkit/user_directory.h), HALVEX_LIBRARY (the library the monitor would
// load, as an absolute path) and, with --scene, HALVEX_SIM_SCENE as an
// absolute path with HALVEX_SIM_REMOTE emptied. With --runtime system only
// HALVEX_LIBRARY (and the scene's). Lines end in LF for sh, CR LF for cmd.exe
// and PowerShell. Returns the exit code.
int printEnvironment(const Options &options);

}  // namespace monitor

#endif  // HALVEX_MONITOR_PRINT_ENV_H
