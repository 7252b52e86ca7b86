// Where frames go: the terminal table, plain lines, a CSV file, ... Each output
// is one FrameSink; the run loop hands every frame to each of them in turn.
#ifndef HALVEX_MONITOR_FRAME_SINK_H
#define HALVEX_MONITOR_FRAME_SINK_H

#include <memory>
#include <string>
#include <vector>

#include "frame_sampler.h"
#include "session.h"

namespace monitor {

class FrameSink {
 public:
  virtual ~FrameSink() = default;

  // Before connecting: files are created, sockets opened. False with `error`
  // set ends the run before the library is even loaded.
  virtual bool open(std::string &error) {
    (void)error;
    return true;
  }

  // Once connecting has been tried, whether or not it worked.
  virtual bool connected(const Session &session, std::string &error) {
    (void)session;
    (void)error;
    return true;
  }

  // Each frame in turn. False ends the run: `error` says why, or stays empty
  // when the end is a quiet one (the reader went away).
  virtual bool frame(const Frame &frame, std::string &error) = 0;

  // Between frames, when a signal woke the run: the table redraws for a new
  // window size, or leaves the screen for Ctrl-Z and comes back after fg.
  virtual bool refresh(std::string &error) {
    (void)error;
    return true;
  }

  // Once after the last frame of a run that connected, however it ended.
  virtual bool finish(std::string &error) {
    (void)error;
    return true;
  }
};

using FrameSinks = std::vector<std::unique_ptr<FrameSink>>;

}  // namespace monitor

#endif  // HALVEX_MONITOR_FRAME_SINK_H
