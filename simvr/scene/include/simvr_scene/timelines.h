// What changes in a scene at given times besides motion: which device holds a
// hand, and when a device is there at all. Each list is sorted by time and
// looked up by binary search, so a look costs the logarithm of its length.
#ifndef SIMVR_SCENE_TIMELINES_H
#define SIMVR_SCENE_TIMELINES_H

#include <openvr.h>

#include <vector>

namespace simvr::scene {

// From `time` on the hand is held by `device` (k_unTrackedDeviceIndexInvalid:
// by none).
struct HandChange {
  double time = 0.0;
  vr::TrackedDeviceIndex_t device = vr::k_unTrackedDeviceIndexInvalid;
};

// The device is there (connected, of its class) for from <= t < to.
struct PresentInterval {
  double from = 0.0;
  double to = 0.0;
};

// Who holds the hand at `seconds`: the last change at or before then, else
// `initial`. `changes` is sorted by time; of changes at the same time, the
// last counts.
vr::TrackedDeviceIndex_t holderAt(const std::vector<HandChange> &changes, double seconds,
                                  vr::TrackedDeviceIndex_t initial);

// Whether the device is there at `seconds`; always when `present` is empty.
// `present` is sorted and its intervals do not overlap.
bool presentAt(const std::vector<PresentInterval> &present, double seconds);

}  // namespace simvr::scene

#endif  // SIMVR_SCENE_TIMELINES_H
