// The frames of one connected run, each sampled once and handed to every sink.
#ifndef HALVEX_MONITOR_RUN_LOOP_H
#define HALVEX_MONITOR_RUN_LOOP_H

#include "command_line/options.h"
#include "outputs/frame_sink.h"
#include "sampling/frame_sampler.h"

namespace monitor {

// Runs until --frames is reached, a stop is requested or a sink ends the run,
// and finishes every sink either way. Frame N is due N - 1 periods after the
// start, on the monotonic clock: one that would come more than a period late
// is skipped, its sinks told, and the frames after it keep their times. The
// first failure of a sink, else whether the run ended quietly (a closed pipe)
// or went on to its end.
OutputResult runFrames(const HalvexApi &api, const Options &options, FrameSinks &sinks);

}  // namespace monitor

#endif  // HALVEX_MONITOR_RUN_LOOP_H
