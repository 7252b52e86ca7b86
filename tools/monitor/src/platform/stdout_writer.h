// Writing the monitor's standard output.
#ifndef HALVEX_MONITOR_STDOUT_WRITER_H
#define HALVEX_MONITOR_STDOUT_WRITER_H

#include <string>

#include "platform/output_result.h"

namespace monitor {

// Writes all of `text` with as few write calls as the file takes (one for a
// frame on a terminal, pieces of at most PIPE_BUF bytes to a pipe). Once
// standard output takes no more, fails naming the real error, or ends quietly
// for a reader that went away (a closed pipe under `| head`) or a stop
// requested before it is done, however close to the write.
OutputResult writeStandardOutput(const std::string &text);

// The same for what must still reach the terminal after a stop (restoring
// it): ends quietly only if a further stop comes while it waits.
OutputResult writeStandardOutputAfterStop(const std::string &text);

}  // namespace monitor

#endif  // HALVEX_MONITOR_STDOUT_WRITER_H
