// Before anything is written: no output of a run may be a file the run reads
// (the scene, a file the scene replays) or another of its outputs, by any
// name (a symbolic link, "./", a hard link).
#ifndef HALVEX_MONITOR_OUTPUT_CLASHES_H
#define HALVEX_MONITOR_OUTPUT_CLASHES_H

#include <string>

#include "command_line/options.h"

namespace monitor {

// The message refusing the first output that would overwrite an input or
// another output; empty when every output is a file of its own.
std::string outputClash(const Options &options);

}  // namespace monitor

#endif  // HALVEX_MONITOR_OUTPUT_CLASHES_H
