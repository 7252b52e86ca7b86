// Every operation Halvex performs on the OpenVR runtime, each in one place.
// Each method call obtains the system interface through vr::VRSystem()
// immediately before it and keeps no pointer. Without an interface (no live
// connection) each answers as a runtime with no devices and no events.
#ifndef HALVEX_RUNTIME_ACCESS_H
#define HALVEX_RUNTIME_ACCESS_H

#include <openvr.h>

namespace halvex {
namespace runtime {

constexpr uint32_t kSlotCount = vr::k_unMaxTrackedDeviceCount;

bool isInstalled();

// One connection attempt as a background application; the attempt's error.
vr::EVRInitError connect();

// Fills kSlotCount records, standing universe, no prediction; zeros when
// there is no interface.
void fetchPoses(vr::TrackedDevicePose_t *poses);

// The runtime's answer, unchecked; k_unTrackedDeviceIndexInvalid without one.
vr::TrackedDeviceIndex_t deviceIndexForRole(vr::ETrackedControllerRole role);

vr::ETrackedDeviceClass deviceClass(vr::TrackedDeviceIndex_t index);

// Takes one event off the queue with the pose delivered with it; false when
// none is pending or there is no interface.
bool pollEvent(vr::VREvent_t *event, vr::TrackedDevicePose_t *pose);

}  // namespace runtime
}  // namespace halvex

#endif  // HALVEX_RUNTIME_ACCESS_H
