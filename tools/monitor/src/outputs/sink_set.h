// Every output the command line asks for, in one list.
#ifndef HALVEX_MONITOR_SINK_SET_H
#define HALVEX_MONITOR_SINK_SET_H

#include "command_line/options.h"
#include "outputs/frame_sink.h"

namespace monitor {

// Makes and opens the outputs; the result of the first that cannot open, if
// one cannot.
OutputResult openSinks(const Options &options, FrameSinks &sinks);

// Finishes every sink, however the run ended (`ended`): a failure of `ended`,
// else the first failure of a finish, else `ended`.
OutputResult finishSinks(FrameSinks &sinks, OutputResult ended);

}  // namespace monitor

#endif  // HALVEX_MONITOR_SINK_SET_H
