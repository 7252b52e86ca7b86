// The frames of one connected run, each sampled once and handed to every sink.
#ifndef HALVEX_MONITOR_RUN_LOOP_H
#define HALVEX_MONITOR_RUN_LOOP_H

#include <chrono>

#include "frame_sampler.h"
#include "frame_sink.h"
#include "options.h"

namespace monitor {

// Runs until --frames is reached, a stop is requested or a sink ends the run,
// and finishes every sink either way. The first failure of a sink, else
// whether the run ended quietly (a closed pipe) or went on to its end.
OutputResult runFrames(const HalvexApi &api, const Options &options,
                       std::chrono::steady_clock::time_point connectedAt, FrameSinks &sinks);

}  // namespace monitor

#endif  // HALVEX_MONITOR_RUN_LOOP_H
