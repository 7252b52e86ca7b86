#include "osc_bundle.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

namespace monitor {
namespace {

// OSC integers are signed 32-bit; an index or count above 2^31 - 1 keeps its
// bits and reads back as unsigned.
int32_t bitsAsInt32(uint32_t value) {
  int32_t bits;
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
void addSecondsAndMicroseconds(lo_message message, double seconds) {
  const double micros = std::isfinite(seconds) && seconds > 0.0 ? std::round(seconds * 1e6) : 0.0;
  const uint64_t total = micros < 9.2e18 ? static_cast<uint64_t>(micros) : 0;
  lo_message_add_int32(message, static_cast<int32_t>((total / 1000000u) & 0x7FFFFFFFu));
  lo_message_add_int32(message, static_cast<int32_t>(total % 1000000u));
}

void addFloats(lo_message message, std::initializer_list<double> values) {
  for (double value : values) lo_message_add_float(message, narrowed(value));
}

void addPose(lo_message message, const Pose &p) {
  addFloats(message, {p.x, p.y, p.z, p.qw, p.qx, p.qy, p.qz});
}

class Bundle {
 public:
  explicit Bundle(lo_timetag time) : bundle_(lo_bundle_new(time)) {}
  ~Bundle() { lo_bundle_free_recursive(bundle_); }
  Bundle(const Bundle &) = delete;
  Bundle &operator=(const Bundle &) = delete;

  // A new message at `path` (copied), for the caller to fill.
  lo_message add(const std::string &path) {
    lo_message message = lo_message_new();
    lo_bundle_add_message(bundle_, path.c_str(), message);
    return message;
  }

  std::vector<unsigned char> bytes() const {
    std::vector<unsigned char> data(lo_bundle_length(bundle_));
    size_t size = data.size();
    lo_bundle_serialise(bundle_, data.data(), &size);
    data.resize(size);
    return data;
  }

 private:
  lo_bundle bundle_;
};

}  // namespace

std::vector<unsigned char> oscFrameBundle(const Frame &frame, lo_timetag time,
                                          OscFrameTime frameTime) {
  Bundle bundle(time);
  lo_message message = bundle.add("/halvex/frame");
  // Stays a count from 0 up: after 2^31 - 1 frames (24 days at 1000 Hz) it starts again at 0.
  lo_message_add_int32(message, static_cast<int32_t>(frame.number & 0x7FFFFFFFu));
  if (frameTime == OscFrameTime::Double) {
    lo_message_add_double(message, frame.time);
  } else {
    addSecondsAndMicroseconds(message, frame.time);
  }
  lo_message_add_int32(bundle.add("/halvex/connected"), frame.connected ? 1 : 0);
  for (const ControllerSample &controller : frame.controllers) {
    message = bundle.add(controller.left ? "/halvex/controller/left" : "/halvex/controller/right");
    lo_message_add_int32(message, bitsAsInt32(controller.device.index));
    addPose(message, controller.device.pose);
  }
  message = bundle.add("/halvex/trackers");
  lo_message_add_int32(message, bitsAsInt32(frame.trackerCount));
  lo_message_add_int32(message, bitsAsInt32(frame.highest));
  for (const TrackerSample &tracker : frame.trackers) {
    addPose(bundle.add("/halvex/tracker/" + std::to_string(tracker.device.index)),
            tracker.device.pose);
  }
  for (const DeviceSample &device : frame.devices) {
    addPose(bundle.add("/halvex/device/" + std::to_string(device.index)), device.pose);
  }
  for (const Pose &press : frame.presses) {
    addFloats(bundle.add("/halvex/trigger"), {press.x, press.y, press.z});
  }
  return bundle.bytes();
}

}  // namespace monitor
