// The frames of one connected run, each sampled once and handed to every sink.
#ifndef HALVEX_MONITOR_RUN_LOOP_H
#define HALVEX_MONITOR_RUN_LOOP_H

#include <chrono>
#include <string>

#include "frame_sampler.h"
#include "frame_sink.h"
#include "options.h"

namespace monitor {

// Runs until --frames is reached, a stop is requested or a sink ends the run.
// False with `error` set when a sink failed; a quiet end (a closed pipe) is true.
// Every sink is finished either way.
bool runFrames(const HalvexApi &api, const Options &options,
               std::chrono::steady_clock::time_point connectedAt, FrameSinks &sinks,
               std::string &error);

}  // namespace monitor

#endif  // HALVEX_MONITOR_RUN_LOOP_H
