#include <room_stream/frame_reader.h>
#include <room_stream/schema.h>

#include <escaped_text/escaped_text.h>
#include <recording_format/replay_limits.h>

#include <nlohmann/json.hpp>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace room_stream {
namespace {

using Json = nlohmann::json;

using replay_limits::kMaxCoordinate;

// A value of a pose or press: null stands for one that was not finite, and
// is no number either. Anything else than a number or null is no frame.
double number(const Json &object, const char *name, ValueFault &fault) {
  const auto found = object.find(name);
  if (found == object.end()) throw std::invalid_argument(std::string("no \"") + name + "\"");
  if (found->is_null()) {
    if (fault == ValueFault::None) fault = ValueFault::NotANumber;
    return 0.0;
  }
  if (!found->is_number())
    throw std::invalid_argument(std::string("\"") + name + "\" is no number");
  const double value = found->get<double>();
  if (!std::isfinite(value)) {
    if (fault == ValueFault::None) fault = ValueFault::NotANumber;
    return 0.0;
  }
  if (std::abs(value) > kMaxCoordinate) {
    if (fault == ValueFault::None) fault = ValueFault::OutOfRange;
    return 0.0;
  }
  return value;
}

uint32_t indexOf(const Json &device) {
  const auto found = device.find(key::kIndex);
  if (found == device.end() || !found->is_number_unsigned() ||
      found->get<uint64_t>() >= kDeviceCount) {
    throw std::invalid_argument(std::string("a device's \"") + key::kIndex + "\" is 0 to " +
                                std::to_string(kDeviceCount - 1));
  }
  return static_cast<uint32_t>(found->get<uint64_t>());
}

// The device a frame names, in its slot; returns its index. A slot named
// twice (a hand asked for with --device too) stays refused once refused.
uint32_t place(const Json &device, vr::ETrackedDeviceClass deviceClass, RemoteFrame &frame) {
  if (!device.is_object()) throw std::invalid_argument("a device is no object");
  const uint32_t index = indexOf(device);
  DeviceState &slot = frame.devices[index];
  ValueFault fault = ValueFault::None;
  const double x = number(device, key::kX, fault), y = number(device, key::kY, fault),
               z = number(device, key::kZ, fault);
  double q[4] = {number(device, key::kQw, fault), number(device, key::kQx, fault),
                 number(device, key::kQy, fault), number(device, key::kQz, fault)};
  if (fault == ValueFault::None) {
    const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (std::abs(length - 1.0) <= kUnitQuaternionTolerance) {
      for (double &component : q) component /= length;
    } else {
      fault = ValueFault::NotAUnitQuaternion;
    }
  }
  if (frame.refused[index] == ValueFault::None) frame.refused[index] = fault;
  if (fault == ValueFault::NotANumber || fault == ValueFault::OutOfRange) {
    slot.pose = vr::HmdMatrix34_t{};
  } else {
    slot.pose = matrixOf(x, y, z, q[0], q[1], q[2], q[3]);
  }
  slot.poseIsValid = frame.refused[index] == ValueFault::None;
  slot.connected = true;
  // A controller or tracker keeps its class when it is asked for with --device too.
  if (slot.deviceClass == vr::TrackedDeviceClass_Invalid) slot.deviceClass = deviceClass;
  return index;
}

// The float a number written in a float's shortest form stands for. The
// parser read it as the nearest double; rounding that to float again is the
// nearest float to the text unless the double landed exactly half way
// between two floats, where the text may lie on either side: then the float
// whose shortest text reads as that double is the one written.
float floatOf(double value) {
  const float nearest = static_cast<float>(value);
  if (static_cast<double>(nearest) == value || !std::isfinite(nearest)) return nearest;
  const float other = std::nextafter(nearest, value > nearest ? FLT_MAX : -FLT_MAX);
  if ((static_cast<double>(nearest) + static_cast<double>(other)) / 2 != value) return nearest;
  for (const float candidate : {nearest, other}) {
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, candidate);
    double read = 0.0;
    std::from_chars(text, written.ptr, read);
    if (read == value) return candidate;
  }
  return nearest;
}

// The rotation part of `m` turns without stretching or mirroring.
bool rotates(const vr::HmdMatrix34_t &m) {
  for (int a = 0; a < 3; ++a) {
    for (int b = a; b < 3; ++b) {
      double dot = 0.0;
      for (int r = 0; r < 3; ++r) dot += double(m.m[r][a]) * double(m.m[r][b]);
      if (!(std::abs(dot - (a == b ? 1.0 : 0.0)) <= kRotationTolerance)) return false;
    }
  }
  const double determinant =
      double(m.m[0][0]) * (double(m.m[1][1]) * m.m[2][2] - double(m.m[1][2]) * m.m[2][1]) -
      double(m.m[0][1]) * (double(m.m[1][0]) * m.m[2][2] - double(m.m[1][2]) * m.m[2][0]) +
      double(m.m[0][2]) * (double(m.m[1][0]) * m.m[2][1] - double(m.m[1][1]) * m.m[2][0]);
  return std::abs(determinant - 1.0) <= kRotationTolerance;
}

// One entry of a frame's "slots": its matrix as sent, checked as a scene's
// values are. A matrix with an element that is no number or beyond the
// scene's limits is served as zeros; one sent as valid that does not rotate,
// as sent; either invalid.
void placeSlot(const Json &entry, RemoteFrame &frame, std::bitset<kDeviceCount> &listed) {
  if (!entry.is_object()) throw std::invalid_argument("a slot is no object");
  const uint32_t index = indexOf(entry);
  const auto values = entry.find(key::kMatrix);
  if (values == entry.end() || !values->is_array() || values->size() != 12) {
    throw std::invalid_argument(std::string("a slot's \"") + key::kMatrix +
                                "\" is no list of 12 numbers");
  }
  const auto validity = entry.find(key::kValid);
  if (validity == entry.end() || !validity->is_boolean()) {
    throw std::invalid_argument(std::string("a slot's \"") + key::kValid + "\" is no boolean");
  }
  ValueFault fault = ValueFault::None;
  vr::HmdMatrix34_t matrix{};
  for (size_t i = 0; i < 12; ++i) {
    const Json &value = (*values)[i];
    if (!value.is_null() && !value.is_number()) {
      throw std::invalid_argument(std::string("a slot's \"") + key::kMatrix +
                                  "\" holds what is no number");
    }
    const double number = value.is_null() ? NAN : value.get<double>();
    if (!std::isfinite(number)) {
      if (fault == ValueFault::None) fault = ValueFault::NotANumber;
    } else if (std::abs(number) > kMaxCoordinate) {
      if (fault == ValueFault::None) fault = ValueFault::OutOfRange;
    } else {
      matrix.m[i / 4][i % 4] = floatOf(number);
    }
  }
  const bool sentValid = validity->get<bool>();
  if (fault != ValueFault::None) matrix = vr::HmdMatrix34_t{};
  if (fault == ValueFault::None && sentValid && !rotates(matrix)) fault = ValueFault::NotARotation;
  DeviceState &slot = frame.devices[index];
  // A slot listed twice stays refused once refused.
  if (!listed.test(index)) frame.refused[index] = ValueFault::None;
  if (sentValid && frame.refused[index] == ValueFault::None) frame.refused[index] = fault;
  slot.pose = matrix;
  frame.sentInvalid[index] = !sentValid;
  slot.poseIsValid = sentValid && frame.refused[index] == ValueFault::None;
  slot.connected = true;
  listed.set(index);
}

// A frame's "slots", when it has them: every slot listed served as sent,
// every other one empty, and a hand held by a slot not listed held by none.
void placeSlots(const Json &json, RemoteFrame &frame) {
  const auto slots = json.find(key::kSlots);
  if (slots == json.end()) return;
  if (!slots->is_array() || slots->size() > kDeviceCount) {
    throw std::invalid_argument(std::string("\"") + key::kSlots + "\" is no list of at most " +
                                std::to_string(kDeviceCount));
  }
  std::bitset<kDeviceCount> listed;
  for (const Json &entry : *slots) placeSlot(entry, frame, listed);
  for (uint32_t i = 0; i < kDeviceCount; ++i) {
    if (listed.test(i)) continue;
    frame.devices[i] = DeviceState{};
    frame.refused[i] = ValueFault::None;
  }
  for (vr::TrackedDeviceIndex_t *hand : {&frame.leftHand, &frame.rightHand}) {
    if (*hand < kDeviceCount && !listed.test(*hand)) *hand = vr::k_unTrackedDeviceIndexInvalid;
  }
  frame.exact = true;
}

const Json &member(const Json &object, const char *name) {
  const auto found = object.find(name);
  if (found == object.end()) throw std::invalid_argument(std::string("no \"") + name + "\"");
  return *found;
}

const Json &array(const Json &object, const char *name) {
  const Json &list = member(object, name);
  if (!list.is_array() || list.size() > kDeviceCount + kMaxPressesPerFrame) {
    throw std::invalid_argument(std::string("\"") + name + "\" is no list of at most " +
                                std::to_string(kDeviceCount + kMaxPressesPerFrame));
  }
  return list;
}

vr::TrackedDeviceIndex_t hand(const Json &frameObject, const char *name, RemoteFrame &frame) {
  const Json &device = member(frameObject, name);
  if (device.is_null()) return vr::k_unTrackedDeviceIndexInvalid;
  return place(device, vr::TrackedDeviceClass_Controller, frame);
}

}  // namespace

std::string faultText(ValueFault fault) {
  switch (fault) {
    case ValueFault::None:
      break;
    case ValueFault::NotANumber:
      return "is no number (null, or beyond a double)";
    case ValueFault::OutOfRange:
      return "lies beyond the scene's limit (" + replay_limits::limitText(kMaxCoordinate) +
             " m from the origin, quaternion components within " +
             replay_limits::limitText(kMaxCoordinate) + ")";
    case ValueFault::NotAUnitQuaternion:
      return "turns by a quaternion whose length is not 1";
    case ValueFault::NotARotation:
      return "is a matrix whose rotation part does not rotate (columns not of unit length and "
             "at right angles, or mirrored)";
  }
  return "is taken";
}

vr::HmdMatrix34_t matrixOf(double x, double y, double z, double qw, double qx, double qy,
                           double qz) {
  // The rotation of the quaternion, in double, each element then rounded
  // once to the float the runtime holds.
  const double m[3][3] = {
      {1 - 2 * (qy * qy + qz * qz), 2 * (qx * qy - qz * qw), 2 * (qx * qz + qy * qw)},
      {2 * (qx * qy + qz * qw), 1 - 2 * (qx * qx + qz * qz), 2 * (qy * qz - qx * qw)},
      {2 * (qx * qz - qy * qw), 2 * (qy * qz + qx * qw), 1 - 2 * (qx * qx + qy * qy)}};
  const double position[3] = {x, y, z};
  vr::HmdMatrix34_t matrix{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) matrix.m[r][c] = static_cast<float>(m[r][c]);
    matrix.m[r][3] = static_cast<float>(position[r]);
  }
  return matrix;
}

bool parseRemoteFrame(std::string_view text, RemoteFrame &frame, std::string &error) {
  try {
    const Json json = Json::parse(text);
    if (!json.is_object()) throw std::invalid_argument("a frame is one JSON object");
    const Json &frameNumber = member(json, key::kFrame);
    if (!frameNumber.is_number_unsigned()) {
      throw std::invalid_argument(std::string("\"") + key::kFrame + "\" is no frame number");
    }
    frame.number = frameNumber.get<uint64_t>();
    frame.devices.fill(DeviceState{});
    frame.refused.fill(ValueFault::None);
    frame.exact = false;
    frame.sentInvalid.reset();
    frame.pressCount = 0;
    frame.refusedPresses = 0;
    frame.pressFault = ValueFault::None;
    frame.leftHand = hand(json, key::kLeft, frame);
    frame.rightHand = hand(json, key::kRight, frame);
    const Json &trackers = member(json, key::kTrackers);
    if (!trackers.is_object())
      throw std::invalid_argument(std::string("\"") + key::kTrackers + "\" is no object");
    for (const Json &device : array(trackers, key::kDevices)) {
      place(device, vr::TrackedDeviceClass_GenericTracker, frame);
    }
    for (const Json &device : array(json, key::kDevices)) {
      // Slot 0 is the headset's. An index is a whole number or no index at
      // all (place() refuses it): never converted from whatever was sent.
      const bool headset = device.is_object() && device.contains(key::kIndex) &&
                           device[key::kIndex].is_number_unsigned() &&
                           device[key::kIndex].get<uint64_t>() == 0;
      place(device, headset ? vr::TrackedDeviceClass_HMD : vr::TrackedDeviceClass_Invalid, frame);
    }
    for (const Json &press : array(json, key::kTrigger)) {
      if (!press.is_object()) throw std::invalid_argument("a trigger press is no object");
      if (frame.pressCount == kMaxPressesPerFrame) break;
      ValueFault fault = ValueFault::None;
      const double x = number(press, key::kX, fault), y = number(press, key::kY, fault),
                   z = number(press, key::kZ, fault);
      if (fault != ValueFault::None) {
        if (frame.refusedPresses++ == 0) frame.pressFault = fault;
        continue;
      }
      frame.presses[frame.pressCount++] =
          PressPosition{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    }
    placeSlots(json, frame);
    return true;
  } catch (const std::exception &e) {
    // The parser's message quotes what it last read: the sender's bytes.
    error = "not a frame: " + escaped_text::messagePart(e.what(), kShownErrorBytes);
    return false;
  }
}

}  // namespace room_stream
