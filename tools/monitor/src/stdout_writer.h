// Writing the monitor's standard output.
#ifndef HALVEX_MONITOR_STDOUT_WRITER_H
#define HALVEX_MONITOR_STDOUT_WRITER_H

#include <string>

namespace monitor {

// Writes all of `text` with as few write calls as the file takes (one for a
// frame on a terminal or pipe). False once standard output takes no more:
// `error` names the real error, or stays empty for a reader that went away
// (a closed pipe under `| head`), which ends the run quietly.
bool writeStandardOutput(const std::string &text, std::string &error);

}  // namespace monitor

#endif  // HALVEX_MONITOR_STDOUT_WRITER_H
