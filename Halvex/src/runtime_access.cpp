#include "runtime_access.h"

#include "openvr_layout_checks.h"

#include <cstring>

namespace halvex {
namespace runtime {

bool isInstalled() { return vr::VR_IsRuntimeInstalled(); }

vr::EVRInitError connect() {
  vr::EVRInitError error = vr::VRInitError_None;
  vr::VR_Init(&error, vr::VRApplication_Background);
  return error;
}

void fetchPoses(vr::TrackedDevicePose_t *poses) {
  vr::IVRSystem *system = vr::VRSystem();
  if (system == nullptr) {
    std::memset(poses, 0, sizeof(vr::TrackedDevicePose_t) * kSlotCount);
    return;
  }
  system->GetDeviceToAbsoluteTrackingPose(vr::TrackingUniverseStanding, 0.0f, poses, kSlotCount);
}

vr::TrackedDeviceIndex_t deviceIndexForRole(vr::ETrackedControllerRole role) {
  vr::IVRSystem *system = vr::VRSystem();
  if (system == nullptr) return vr::k_unTrackedDeviceIndexInvalid;
  return system->GetTrackedDeviceIndexForControllerRole(role);
}

vr::ETrackedDeviceClass deviceClass(vr::TrackedDeviceIndex_t index) {
  vr::IVRSystem *system = vr::VRSystem();
  if (system == nullptr) return vr::TrackedDeviceClass_Invalid;
  return system->GetTrackedDeviceClass(index);
}

bool pollEvent(vr::VREvent_t *event, vr::TrackedDevicePose_t *pose) {
  vr::IVRSystem *system = vr::VRSystem();
  if (system == nullptr) return false;
  return system->PollNextEventWithPose(vr::TrackingUniverseStanding, event, sizeof(vr::VREvent_t),
                                       pose);
}

}  // namespace runtime
}  // namespace halvex
