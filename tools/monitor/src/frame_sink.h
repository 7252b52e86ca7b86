// Where frames go: the terminal table, plain lines, a CSV file, ... Each output
// is one FrameSink; the run loop hands every frame to each of them in turn.
#ifndef HALVEX_MONITOR_FRAME_SINK_H
#define HALVEX_MONITOR_FRAME_SINK_H

#include <memory>
#include <vector>

#include "frame_sampler.h"
#include "output_result.h"
#include "session.h"

namespace monitor {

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

  // Each frame in turn.
  virtual OutputResult frame(const Frame &frame) = 0;

  // Between frames, when a signal woke the run: the table redraws for a new
  // window size, or leaves the screen for Ctrl-Z and comes back after fg.
  virtual OutputResult refresh() { return OutputResult::goOn(); }

  // Once after the last frame of a run that connected, however it ended.
  virtual OutputResult finish() { return OutputResult::goOn(); }
};

using FrameSinks = std::vector<std::unique_ptr<FrameSink>>;

}  // namespace monitor

#endif  // HALVEX_MONITOR_FRAME_SINK_H
