#include "sampling/tracker_roster.h"

namespace monitor {

void TrackerRoster::note(Frame &frame) {
  std::bitset<kSlotCount> listed;
  for (const TrackerSample &tracker : frame.trackers) {
    if (tracker.device.index < kSlotCount) listed.set(tracker.device.index);
  }
  seen_ |= listed;
  frame.lost.clear();
  for (uint32_t index = 0; index < kSlotCount; ++index) {
    if (seen_.test(index) && !listed.test(index)) frame.lost.push_back(index);
  }
}

}  // namespace monitor
