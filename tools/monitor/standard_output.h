// Writing the monitor's standard output.
#ifndef HALVEX_MONITOR_STANDARD_OUTPUT_H
#define HALVEX_MONITOR_STANDARD_OUTPUT_H

#include <string>

namespace monitor {

// Writes and flushes; false once stdout can take no more (a closed pipe).
bool writeStandardOutput(const std::string &text);

}  // namespace monitor

#endif  // HALVEX_MONITOR_STANDARD_OUTPUT_H
