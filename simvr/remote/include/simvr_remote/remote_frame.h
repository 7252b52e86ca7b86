// One frame of another monitor's stream (the JSON object of its --json lines
// and its web view's /frames events, docs/streaming.md), as the device slots
// and hand roles a runtime serves and the trigger presses it queues.
#ifndef SIMVR_REMOTE_REMOTE_FRAME_H
#define SIMVR_REMOTE_REMOTE_FRAME_H

#include <simvr_device_state/device_state.h>

#include <openvr.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace simvr::remote {

// A frame's trigger presses taken at most; the sender takes 16 per frame.
inline constexpr size_t kMaxPressesPerFrame = 64;
// The most of a parser's message about what a sender sent that is passed on.
inline constexpr size_t kShownErrorBytes = 256;

struct PressPosition {
  float x, y, z;
};

struct RemoteFrame {
  uint64_t number = 0;
  // Every slot the frame names: a hand's controller (class Controller), a
  // generic tracker (class GenericTracker), a --device slot of the sender
  // (class HMD at index 0, else Invalid); each connected, its pose valid.
  std::array<DeviceState, kDeviceCount> devices{};
  vr::TrackedDeviceIndex_t leftHand = vr::k_unTrackedDeviceIndexInvalid;
  vr::TrackedDeviceIndex_t rightHand = vr::k_unTrackedDeviceIndexInvalid;
  std::array<PressPosition, kMaxPressesPerFrame> presses{};
  size_t pressCount = 0;
};

// Reads one frame's JSON into `frame`. False, with `error` saying where, when
// it is not a frame: not JSON, a key of the wrong kind, an index beyond 63.
bool parseRemoteFrame(std::string_view json, RemoteFrame &frame, std::string &error);

// The pose matrix of a position and a unit quaternion, in float.
vr::HmdMatrix34_t matrixOf(double x, double y, double z, double qw, double qx, double qy,
                           double qz);

}  // namespace simvr::remote

#endif  // SIMVR_REMOTE_REMOTE_FRAME_H
