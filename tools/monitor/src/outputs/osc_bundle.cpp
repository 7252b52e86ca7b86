#include "outputs/osc_bundle.h"

#include <osc/OscOutboundPacketStream.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

namespace monitor {
namespace {

// OSC integers are signed 32-bit; an index or count above 2^31 - 1 keeps its
// bits and reads back as unsigned.
osc::int32 bitsAsInt32(uint32_t value) {
  osc::int32 bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Every pose value is a float the runtime delivered, widened: narrowing it
// back loses nothing. A value beyond the float range (no runtime answers one)
// becomes an infinity of its sign rather than undefined behaviour.
float narrowed(double value) {
  if (std::isfinite(value) && std::fabs(value) > FLT_MAX) return std::copysign(INFINITY, value);
  return static_cast<float>(value);
}

// Seconds and microseconds, each a count from 0 up like the frame number. Both
// stay below 2^24 for 194 days, so a receiver that keeps numbers as 32-bit
// floats (Pure Data does) still holds them exactly.
void addSecondsAndMicroseconds(osc::OutboundPacketStream &stream, double seconds) {
  const double micros = std::isfinite(seconds) && seconds > 0.0 ? std::round(seconds * 1e6) : 0.0;
  const uint64_t total = micros < 9.2e18 ? static_cast<uint64_t>(micros) : 0;
  stream << static_cast<osc::int32>((total / 1000000u) & 0x7FFFFFFFu)
         << static_cast<osc::int32>(total % 1000000u);
}

void addFloats(osc::OutboundPacketStream &stream, std::initializer_list<double> values) {
  for (double value : values) stream << narrowed(value);
}

void addPose(osc::OutboundPacketStream &stream, const Pose &p) {
  addFloats(stream, {p.x, p.y, p.z, p.qw, p.qx, p.qy, p.qz});
}

// Room enough for any message of the bundle: its size field, an address up
// to "/halvex/controller/right" or "/halvex/device/4294967295" (28 bytes
// padded), a type tag string of up to eight arguments (12) and the arguments
// (at most 32 bytes).
constexpr size_t kMessageRoom = 4 + 28 + 12 + 32;
constexpr size_t kBundleHead = 16;  // "#bundle\0" and the time tag
// /halvex/lost: its size field, address (16 bytes padded), a type tag string
// of up to 64 arguments (68) and the arguments.
constexpr size_t kLostRoom = 4 + 16 + 68 + 4 * kSlotCount;

}  // namespace

std::vector<unsigned char> oscFrameBundle(const Frame &frame, uint64_t time,
                                          OscFrameTime frameTime) {
  const size_t messages = 3 + frame.controllers.size() + frame.trackers.size() +
                          frame.devices.size() + frame.presses.size();
  std::vector<char> buffer(kBundleHead + messages * kMessageRoom + kLostRoom);
  osc::OutboundPacketStream stream(buffer.data(), buffer.size());
  stream << osc::BeginBundle(time);
  stream << osc::BeginMessage("/halvex/frame");
  // Stays a count from 0 up: after 2^31 - 1 frames (24 days at 1000 Hz) it starts again at 0.
  stream << static_cast<osc::int32>(frame.number & 0x7FFFFFFFu);
  if (frameTime == OscFrameTime::Double) {
    stream << frame.time;
  } else {
    addSecondsAndMicroseconds(stream, frame.time);
  }
  stream << osc::EndMessage;
  stream << osc::BeginMessage("/halvex/connected")
         << static_cast<osc::int32>(frame.connected ? 1 : 0) << osc::EndMessage;
  for (const ControllerSample &controller : frame.controllers) {
    stream << osc::BeginMessage(controller.left ? "/halvex/controller/left"
                                                : "/halvex/controller/right")
           << bitsAsInt32(controller.device.index);
    addPose(stream, controller.device.pose);
    stream << osc::EndMessage;
  }
  stream << osc::BeginMessage("/halvex/trackers") << bitsAsInt32(frame.trackerCount)
         << bitsAsInt32(frame.highest) << osc::EndMessage;
  for (const TrackerSample &tracker : frame.trackers) {
    const std::string path = "/halvex/tracker/" + std::to_string(tracker.device.index);
    stream << osc::BeginMessage(path.c_str());
    addPose(stream, tracker.device.pose);
    stream << osc::EndMessage;
  }
  for (const DeviceSample &device : frame.devices) {
    const std::string path = "/halvex/device/" + std::to_string(device.index);
    stream << osc::BeginMessage(path.c_str());
    addPose(stream, device.pose);
    stream << osc::EndMessage;
  }
  for (const Pose &press : frame.presses) {
    stream << osc::BeginMessage("/halvex/trigger");
    addFloats(stream, {press.x, press.y, press.z});
    stream << osc::EndMessage;
  }
  // Every frame, so a receiver learns at once that a pose is back.
  stream << osc::BeginMessage("/halvex/lost");
  const DeviceSet lost = lostPoses(frame);
  for (uint32_t index = 0; index < kSlotCount; ++index) {
    if (lost.test(index)) stream << static_cast<osc::int32>(index);
  }
  stream << osc::EndMessage;
  stream << osc::EndBundle;
  const auto *data = reinterpret_cast<const unsigned char *>(stream.Data());
  return std::vector<unsigned char>(data, data + stream.Size());
}

uint64_t oscTimeTag(std::chrono::system_clock::time_point moment) {
  // From 1900 (NTP's epoch) to 1970 (the system clock's).
  constexpr uint64_t kNtpToUnixSeconds = 2208988800u;
  const auto sinceEpoch =
      std::chrono::duration_cast<std::chrono::nanoseconds>(moment.time_since_epoch()).count();
  const uint64_t nanoseconds = sinceEpoch > 0 ? static_cast<uint64_t>(sinceEpoch) : 0;
  const uint64_t seconds = nanoseconds / 1000000000u + kNtpToUnixSeconds;
  const uint64_t fraction = ((nanoseconds % 1000000000u) << 32) / 1000000000u;
  return (seconds << 32) | fraction;
}

}  // namespace monitor
