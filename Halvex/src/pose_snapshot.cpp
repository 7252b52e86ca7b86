#include "pose_snapshot.h"

#include "runtime_access.h"

namespace halvex {
namespace {

// Constant-initialised: no constructor runs when the library loads.
constexpr vr::TrackedDevicePose_t kEmptySlot{};

}  // namespace

PoseSnapshot::PoseSnapshot() : poses_(new vr::TrackedDevicePose_t[runtime::kSlotCount]) {
  runtime::fetchPoses(poses_.get());
}

const vr::TrackedDevicePose_t &PoseSnapshot::slot(int32_t index) const {
  if (index < 0 || static_cast<uint32_t>(index) >= runtime::kSlotCount) return kEmptySlot;
  return poses_[static_cast<uint32_t>(index)];
}

}  // namespace halvex
