// Every output the command line asks for, in one list.
#ifndef HALVEX_MONITOR_SINK_SET_H
#define HALVEX_MONITOR_SINK_SET_H

#include <string>

#include "frame_sink.h"
#include "options.h"

namespace monitor {

// Makes and opens the outputs; false with `error` set when one cannot open.
bool openSinks(const Options &options, FrameSinks &sinks, std::string &error);

}  // namespace monitor

#endif  // HALVEX_MONITOR_SINK_SET_H
