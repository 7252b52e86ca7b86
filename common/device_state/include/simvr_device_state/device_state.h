// What one device index shows at a moment: the model the scene engine
// produces and the runtime serves, so the one hands its frames to the other
// as they are.
#ifndef SIMVR_DEVICE_STATE_DEVICE_STATE_H
#define SIMVR_DEVICE_STATE_DEVICE_STATE_H

#include <openvr.h>

#include <cstdint>

namespace simvr {

// Device indices there are: every index a scene can use, every slot the
// runtime serves, every slot the monitor keeps a place for.
inline constexpr uint32_t kDeviceCount = vr::k_unMaxTrackedDeviceCount;

// All false and zero where no device is.
struct DeviceState {
  vr::ETrackedDeviceClass deviceClass = vr::TrackedDeviceClass_Invalid;
  vr::HmdMatrix34_t pose{};  // device to room (mDeviceToAbsoluteTracking)
  bool poseIsValid = false;
  bool connected = false;
};

}  // namespace simvr

#endif  // SIMVR_DEVICE_STATE_DEVICE_STATE_H
