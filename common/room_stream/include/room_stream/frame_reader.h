// One frame of another monitor's stream (the JSON object of its --json lines
// and its web view's /frames events, docs/streaming.md), read, as the device slots
// and hand roles a runtime serves and the trigger presses it queues. Its
// values are checked as a scene's are: a pose that is no number, lies beyond
// the scene limits or turns by a quaternion that is not of unit length is not
// served as valid, and a press position that is no number or out of range is
// not served at all.
#ifndef ROOM_STREAM_FRAME_READER_H
#define ROOM_STREAM_FRAME_READER_H

#include <simvr_device_state/device_state.h>

#include <openvr.h>

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace room_stream {

using simvr::DeviceState;
using simvr::kDeviceCount;

// A frame's trigger presses taken at most; the sender takes 16 per frame.
inline constexpr size_t kMaxPressesPerFrame = 64;
// The most of a parser's message about what a sender sent that is passed on.
inline constexpr size_t kShownErrorBytes = 256;

// How far a valid pose's quaternion may be from unit length: the sender's
// quaternions are rebuilt from float matrices, within 1e-6 of it.
inline constexpr double kUnitQuaternionTolerance = 1e-3;

// How far a valid pose matrix's rotation part may be from a rotation: each
// product of two of its columns within this of 0 (or of 1, a column with
// itself), and its determinant within this of 1. A runtime's float matrices
// are within 1e-6 of it.
inline constexpr double kRotationTolerance = 1e-5;

// Why a value of a frame was not served.
enum class ValueFault : uint8_t {
  None,
  NotANumber,  // null, or a number beyond a double's range
  OutOfRange,  // a coordinate or quaternion component beyond kMaxCoordinate
  NotAUnitQuaternion,
  NotARotation,  // a matrix sent as valid whose rotation part is none
};

// What a message says of a value refused: "is no number (...)", ...
std::string faultText(ValueFault fault);

struct PressPosition {
  float x, y, z;
};

struct RemoteFrame {
  uint64_t number = 0;
  // Every slot the frame names: a hand's controller (class Controller), a
  // generic tracker (class GenericTracker), a --device slot of the sender
  // (class HMD at index 0, else Invalid); each connected, its pose valid
  // unless its values were refused. A frame with "slots" names every slot
  // it lists there, of the class its place in the other keys gives (the
  // devices event gives the rest), each pose valid when the sender said so
  // and it was not refused.
  std::array<DeviceState, kDeviceCount> devices{};
  // Why each slot's pose was refused (None: taken). A pose that is no number
  // or out of range is served as zeros, invalid; one whose quaternion is not
  // of unit length as sent (the matrix of that quaternion), invalid; a
  // matrix sent as valid that does not rotate, as sent, invalid.
  std::array<ValueFault, kDeviceCount> refused{};
  // The frame gave every slot its sender's runtime has, as a matrix (its
  // "slots"): the slots named are served as sent, bit for bit, and every
  // other slot is empty. Else the slots are rebuilt from the quaternions.
  bool exact = false;
  // Slots whose pose the sender said is not valid (of its "slots").
  std::bitset<kDeviceCount> sentInvalid;
  vr::TrackedDeviceIndex_t leftHand = vr::k_unTrackedDeviceIndexInvalid;
  vr::TrackedDeviceIndex_t rightHand = vr::k_unTrackedDeviceIndexInvalid;
  std::array<PressPosition, kMaxPressesPerFrame> presses{};
  size_t pressCount = 0;
  // Presses left out for their values, and why the first one was.
  size_t refusedPresses = 0;
  ValueFault pressFault = ValueFault::None;
};

// Reads one frame's JSON into `frame`. False, with `error` saying where, when
// it is not a frame: not JSON, a key of the wrong kind, an index beyond 63.
// Values that are no pose or position make a frame still, with those refused.
bool parseRemoteFrame(std::string_view json, RemoteFrame &frame, std::string &error);

// The pose matrix of a position and a quaternion, in float; the quaternion is
// taken as it is, so it is to be of unit length for a rotation. Each value
// within kMaxCoordinate, so that every element fits in a float.
vr::HmdMatrix34_t matrixOf(double x, double y, double z, double qw, double qx, double qy,
                           double qz);

}  // namespace room_stream

#endif  // ROOM_STREAM_FRAME_READER_H
