// Which generic trackers have been seen, so one that drops out of the list
// (its pose lost) is still shown, as lost, until it returns.
#ifndef HALVEX_MONITOR_TRACKER_ROSTER_H
#define HALVEX_MONITOR_TRACKER_ROSTER_H

#include <bitset>
#include <cstdint>

#include "sampling/frame_sampler.h"

namespace monitor {

class TrackerRoster {
 public:
  // Fills frame.lost: every device slot listed as a tracker in an earlier
  // frame and not in this one, in index order.
  void note(Frame &frame);

 private:
  std::bitset<kSlotCount> seen_;
};

}  // namespace monitor

#endif  // HALVEX_MONITOR_TRACKER_ROSTER_H
