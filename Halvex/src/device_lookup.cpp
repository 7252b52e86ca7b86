// Controller roles and generic trackers. Each runtime call obtains the
// interface anew (inside runtime::), also in every step of the scans.
#include <halvex.h>

#include "pose_snapshot.h"
#include "runtime_access.h"

namespace {

using halvex::runtime::kSlotCount;

bool isGenericTracker(uint32_t index) {
  return halvex::runtime::deviceClass(index) == vr::TrackedDeviceClass_GenericTracker;
}

bool isValidTracker(const halvex::PoseSnapshot &snapshot, uint32_t index) {
  return isGenericTracker(index) && snapshot.slot(static_cast<int32_t>(index)).bPoseIsValid;
}

}  // namespace

uint32_t GetLeftControllerIndex(void) {
  return halvex::runtime::deviceIndexForRole(vr::TrackedControllerRole_LeftHand);
}

uint32_t GetRightControllerIndex(void) {
  return halvex::runtime::deviceIndexForRole(vr::TrackedControllerRole_RightHand);
}

uint32_t GetNumberOfGenericTrackers(void) {
  const halvex::PoseSnapshot snapshot;
  uint32_t count = 0;
  for (uint32_t i = 0; i < kSlotCount; ++i) {
    if (isValidTracker(snapshot, i)) ++count;
  }
  return count;
}

uint32_t GetGenericTrackerIndex(int32_t n) {
  const halvex::PoseSnapshot snapshot;
  int32_t passed = 0;
  for (uint32_t i = 0; i < kSlotCount; ++i) {
    if (!isValidTracker(snapshot, i)) continue;
    if (passed == n) return i;
    ++passed;
  }
  return 0;
}

uint32_t GetCurrentHighestGenericTrackerIndex(void) {
  double bestY = 0.0;
  uint32_t best = 0;
  for (uint32_t i = 0; i < kSlotCount; ++i) {
    if (!isGenericTracker(i)) continue;
    // Its own snapshot per candidate; validity is not consulted. A NaN y
    // fails the ordered comparison and never wins.
    const double y = GetTrackedObjectYPosition(static_cast<int32_t>(i));
    if (y > bestY) {
      bestY = y;
      best = i;
    }
  }
  return best;
}
