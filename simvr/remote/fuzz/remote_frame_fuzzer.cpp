// Feeds arbitrary bytes to the remote room's frame reader, and behind it (after
// a line "@@@@") to its reader of the `devices` event, applied to the frame
// read. A finding is a crash, a sanitizer report, or a frame that serves what
// no scene holds: a valid pose that is not finite, lies beyond the scene's
// limits or does not rotate (its matrix not orthonormal), any pose that is not
// finite, a slot not named that is not empty, a hand held by a device that is
// not there, a press out of range, or validity raised by the `devices` event.
// A frame's "slots" (each slot's matrix) are held to the same.
// A double narrowed past a float's range is no sanitizer's finding: these
// checks are what catch it.
#include <recording_format/replay_limits.h>
#include <room_stream/devices_reader.h>
#include <room_stream/frame_reader.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_checks.h"

namespace {

using namespace room_stream;
using replay_limits::kMaxCoordinate;

using fuzz_checks::finite;

constexpr fuzz_checks::Finding finding{"remote frame"};

bool zero(const vr::HmdMatrix34_t &m) {
  for (const auto &row : m.m) {
    for (float value : row) {
      if (value != 0.0f) return false;
    }
  }
  return true;
}

// Columns of unit length, at right angles, turning right-handed: to a
// float's rounding of a normalised quaternion's matrix.
bool rotation(const vr::HmdMatrix34_t &m) {
  constexpr double kSlack = 1e-5;
  for (int a = 0; a < 3; ++a) {
    for (int b = 0; b < 3; ++b) {
      double dot = 0.0;
      for (int r = 0; r < 3; ++r) dot += double(m.m[r][a]) * double(m.m[r][b]);
      if (std::abs(dot - (a == b ? 1.0 : 0.0)) > kSlack) return false;
    }
  }
  const double determinant =
      double(m.m[0][0]) * (double(m.m[1][1]) * m.m[2][2] - double(m.m[1][2]) * m.m[2][1]) -
      double(m.m[0][1]) * (double(m.m[1][0]) * m.m[2][2] - double(m.m[1][2]) * m.m[2][0]) +
      double(m.m[0][2]) * (double(m.m[1][0]) * m.m[2][1] - double(m.m[1][1]) * m.m[2][0]);
  return std::abs(determinant - 1.0) <= kSlack;
}

bool inRange(double value) { return std::isfinite(value) && std::abs(value) <= kMaxCoordinate; }

void checkHand(const RemoteFrame &frame, vr::TrackedDeviceIndex_t hand) {
  if (hand == vr::k_unTrackedDeviceIndexInvalid) return;
  if (hand >= simvr::kDeviceCount || !frame.devices[hand].connected) {
    finding("a hand held by a device that is not there");
  }
}

void checkFrame(const RemoteFrame &frame) {
  for (uint32_t i = 0; i < simvr::kDeviceCount; ++i) {
    const simvr::DeviceState &slot = frame.devices[i];
    if (!finite(slot.pose)) finding("a pose that is not finite");
    if (!slot.connected) {
      if (!zero(slot.pose) || slot.poseIsValid ||
          slot.deviceClass != vr::TrackedDeviceClass_Invalid ||
          frame.refused[i] != ValueFault::None)
        finding("a slot the frame does not name that is not empty");
      continue;
    }
    // Valid unless refused, or sent as not valid among the frame's slots.
    if (slot.poseIsValid != (frame.refused[i] == ValueFault::None && !frame.sentInvalid[i])) {
      finding("a pose valid though refused, or invalid though taken");
    }
    if (!slot.poseIsValid) continue;
    for (int r = 0; r < 3; ++r) {
      if (!inRange(slot.pose.m[r][3])) finding("a valid position beyond the scene's limits");
    }
    if (!rotation(slot.pose)) finding("a valid pose that does not rotate");
  }
  checkHand(frame, frame.leftHand);
  checkHand(frame, frame.rightHand);
  if (frame.pressCount > kMaxPressesPerFrame) finding("more presses than a frame holds");
  for (size_t i = 0; i < frame.pressCount; ++i) {
    const PressPosition &p = frame.presses[i];
    if (!inRange(p.x) || !inRange(p.y) || !inRange(p.z))
      finding("a press beyond the scene's limits");
  }
  if ((frame.refusedPresses == 0) != (frame.pressFault == ValueFault::None)) {
    finding("presses refused without a fault, or a fault without one refused");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view input(reinterpret_cast<const char *>(data), size);
  const fuzz_checks::TwoParts parts = fuzz_checks::splitInput(input);
  RemoteFrame frame;
  std::string error;
  if (!parseRemoteFrame(parts.first, frame, error)) {
    if (error.rfind("not a frame: ", 0) != 0) finding("a refusal that does not say so");
    return 0;
  }
  checkFrame(frame);
  if (!parts.second) return 0;
  RemoteDevices devices;
  if (!parseRemoteDevices(*parts.second, devices, error)) return 0;
  RemoteFrame applied = frame;
  applyRemoteDevices(devices, applied);
  for (uint32_t i = 0; i < simvr::kDeviceCount; ++i) {
    if (applied.devices[i].poseIsValid && !frame.devices[i].poseIsValid) {
      finding("a pose made valid by the devices event");
    }
    if (std::memcmp(&applied.devices[i].pose, &frame.devices[i].pose, sizeof(vr::HmdMatrix34_t)) !=
        0)
      finding("a pose changed by the devices event");
  }
  return 0;
}
