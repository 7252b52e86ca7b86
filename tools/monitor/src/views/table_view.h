// The terminal view: the whole screen for a frame, fitted to the window.
#ifndef HALVEX_MONITOR_TABLE_VIEW_H
#define HALVEX_MONITOR_TABLE_VIEW_H

#include <array>
#include <bitset>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <monitor/device_identity.h>

#include "platform/terminal.h"
#include "sampling/frame_sampler.h"
#include "sampling/session.h"

namespace monitor {

// Keeps the last few trigger presses between frames, and the room the
// screens are laid out in, so a frame like the last one allocates nothing.
class TableView {
 public:
  // Values with `digits` decimals (fewer for those of 100 and beyond).
  explicit TableView(Session session, int digits = kTableDigits);
  ~TableView();
  TableView(const TableView &) = delete;
  TableView &operator=(const TableView &) = delete;

  static constexpr int kTableDigits = 4;

  // Serial numbers beside the indices, and whether a slot asked for with
  // --device holds a device at all, asked of the runtime for the devices of
  // the frames taken (a new index at once, the others again once a second, as
  // a real runtime answers across processes); without this the serial column
  // stays blank and every slot counts as connected.
  void identify(const RuntimeIdentity &identity) { identity_ = identity; }

  // Takes the frame's presses into the list shown, and the serials of its devices.
  void take(const Frame &frame);

  // The screen's text, to be written with the cursor anywhere: it starts at
  // the top left and clears what it does not cover. No line is wider than
  // the window and there are never more lines than its rows, so nothing
  // wraps and nothing scrolls; what does not fit shows as "… N more". When
  // rows are short, controllers keep theirs first, then trackers, then the
  // presses, then the devices asked for. Appended to `text`.
  void render(std::string &text, const Frame &frame, TerminalSize size);
  std::string render(const Frame &frame, TerminalSize size);

  // A trigger press as listed: its time, position, and the hand it is
  // taken to come from ("left", "right", or "-" when neither was near).
  struct Press {
    double time;
    Pose position;
    const char *hand;
  };

 private:
  static constexpr size_t kPressesShown = 5;
  struct Layout;  // the tables, lines and picture of the last screen

  Session session_;
  int digits_;
  std::deque<Press> recent_;
  uint64_t pressCount_ = 0;
  std::optional<RuntimeIdentity> identity_;
  std::array<std::string, kSlotCount> serials_;  // as shown: escaped
  std::bitset<kSlotCount> serialKnown_;
  std::bitset<kSlotCount> absent_;  // slots the runtime said hold no device
  double serialsAskedAt_ = 0.0;     // frame time
  std::unique_ptr<Layout> layout_;
};

}  // namespace monitor

#endif  // HALVEX_MONITOR_TABLE_VIEW_H
