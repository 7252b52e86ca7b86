// Frames as text: plain lines for pipes and files, a table redrawn in place
// for a terminal.
#ifndef HALVEX_MONITOR_FRAME_RENDERING_H
#define HALVEX_MONITOR_FRAME_RENDERING_H

#include <cstdint>
#include <deque>
#include <string>
#include <utility>

#include "frame_sampler.h"
#include "session.h"

namespace monitor {

// "none" for vr::k_unTrackedDeviceIndexInvalid, else the number.
std::string deviceIndexText(uint32_t index);

// The first line of plain output, also printed when the connection fails.
std::string connectLine(const Session &session);

// One frame as plain lines, each "<kind> <frame> key=value...".
std::string plainFrame(const Frame &frame);

// The terminal view: the whole table for a frame, with ANSI sequences that
// redraw it over the previous one. Keeps the last few trigger presses.
class TableView {
 public:
  explicit TableView(Session session) : session_(std::move(session)) {}

  std::string render(const Frame &frame);

  // Sent once before the first frame and once after the last.
  static const char *begin();
  static const char *end();

 private:
  struct Press {
    double time;
    Pose position;
  };
  static constexpr size_t kPressesShown = 5;

  Session session_;
  std::deque<Press> recent_;
  uint64_t pressCount_ = 0;
};

}  // namespace monitor

#endif  // HALVEX_MONITOR_FRAME_RENDERING_H
