#include "frame_rendering.h"

#include <openvr.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "init_error_names.h"

namespace monitor {
namespace {

std::string format(const char *pattern, ...) __attribute__((format(printf, 1, 2)));

std::string format(const char *pattern, ...) {
  char buffer[512];
  va_list arguments;
  va_start(arguments, pattern);
  const int length = std::vsnprintf(buffer, sizeof(buffer), pattern, arguments);
  va_end(arguments);
  if (length < 0) return {};
  return std::string(buffer, std::min(static_cast<size_t>(length), sizeof(buffer) - 1));
}

// Round-trips the float a runtime delivered; nan and inf print as such.
std::string exact(double value) { return format("%.9g", value); }

std::string plainPose(const Pose &p) {
  return "x=" + exact(p.x) + " y=" + exact(p.y) + " z=" + exact(p.z) + " qw=" + exact(p.qw) +
         " qx=" + exact(p.qx) + " qy=" + exact(p.qy) + " qz=" + exact(p.qz);
}

std::string plainPosition(const Pose &p) {
  return "x=" + exact(p.x) + " y=" + exact(p.y) + " z=" + exact(p.z);
}

}  // namespace

std::string deviceIndexText(uint32_t index) {
  return index == vr::k_unTrackedDeviceIndexInvalid ? "none" : std::to_string(index);
}

std::string connectLine(const Session &session) {
  return "connect library=" + session.library + " runtime=" + session.runtime +
         " status=" + initErrorName(session.status) + " code=" + std::to_string(session.status) +
         " connected=" + (session.connected ? "yes" : "no") + "\n";
}

std::string plainFrame(const Frame &frame) {
  const std::string number = std::to_string(frame.number);
  std::string text =
      "frame " + number + format(" time=%.6f", frame.time) +
      " connected=" + (frame.connected ? "yes" : "no") + " left=" + deviceIndexText(frame.left) +
      " right=" + deviceIndexText(frame.right) + " trackers=" + std::to_string(frame.trackerCount) +
      " highest=" + std::to_string(frame.highest) + "\n";
  for (const ControllerSample &controller : frame.controllers) {
    text += "controller " + number + " hand=" + (controller.left ? "left" : "right") +
            " index=" + std::to_string(controller.device.index) + " " +
            plainPose(controller.device.pose) + "\n";
  }
  for (const TrackerSample &tracker : frame.trackers) {
    text += "tracker " + number + " n=" + std::to_string(tracker.n) +
            " index=" + std::to_string(tracker.device.index) + " " +
            plainPose(tracker.device.pose) + "\n";
  }
  for (const DeviceSample &device : frame.devices) {
    text += "device " + number + " index=" + std::to_string(device.index) + " " +
            plainPose(device.pose) + "\n";
  }
  for (const Pose &press : frame.presses) {
    text += "press " + number + format(" time=%.6f ", frame.time) + plainPosition(press) + "\n";
  }
  return text;
}

}  // namespace monitor
