// Where frames go: the terminal table, plain lines, a CSV file, ... Each output
// is one FrameSink; the run loop hands every frame to each of them in turn.
#ifndef HALVEX_MONITOR_FRAME_SINK_H
#define HALVEX_MONITOR_FRAME_SINK_H

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/output_result.h"
#include "sampling/clock_anchor.h"
#include "sampling/frame_sampler.h"
#include "sampling/session.h"

namespace monitor {

// How a run of frames ended: the clocks after its last frame, the slots of
// the grid it passed through and how many of them it skipped.
struct RunEnd {
  ClockAnchor clocks;
  uint64_t slots;
  uint64_t skipped;
};

class FrameSink {
 public:
  virtual ~FrameSink() = default;

  // Each step says whether the run goes on, ends quietly or fails
  // (output_result.h).

  // Before connecting: files are created, sockets opened. Anything but going
  // on ends the run before the library is even loaded.
  virtual OutputResult open() { return OutputResult::goOn(); }

  // Once connecting has been tried, whether or not it worked.
  virtual OutputResult connected(const Session &session) {
    (void)session;
    return OutputResult::goOn();
  }

  // Right before the first frame of a run that connected: the clocks at the
  // grid's start, where the run's times count from.
  virtual OutputResult started(const ClockAnchor &start) {
    (void)start;
    return OutputResult::goOn();
  }

  // Each frame in turn.
  virtual OutputResult frame(const Frame &frame) = 0;

  // Frames `first` to `last` of the grid, passed over: each came more than a
  // period late, and the frame after them keeps its own slot.
  virtual OutputResult skipped(uint64_t first, uint64_t last) {
    (void)first;
    (void)last;
    return OutputResult::goOn();
  }

  // Once after the last frame of a run that took one, before finish.
  virtual OutputResult ended(const RunEnd &end) {
    (void)end;
    return OutputResult::goOn();
  }

  // Between frames, when a signal woke the run: the table redraws for a new
  // window size, or leaves the screen for Ctrl-Z and comes back after fg.
  virtual OutputResult refresh() { return OutputResult::goOn(); }

  // Once after the last frame of a run that connected, however it ended.
  virtual OutputResult finish() { return OutputResult::goOn(); }
};

using FrameSinks = std::vector<std::unique_ptr<FrameSink>>;

}  // namespace monitor

#endif  // HALVEX_MONITOR_FRAME_SINK_H
