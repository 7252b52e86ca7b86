#include "frame_rendering.h"

#include <number_text/number_text.h>
#include <openvr.h>

#include <cmath>

#include "init_error_names.h"

namespace monitor {
namespace {

using number_text::rightAligned;

// Round-trips the float a runtime delivered; nan and inf print as such.
std::string exact(double value) { return number_text::general(value, 9); }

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
         " connected=" + (session.connected ? "yes" : "no") +
         (session.web.empty() ? "" : " web=" + session.web) + "\n";
}

std::string plainFrame(const Frame &frame) {
  const std::string number = std::to_string(frame.number);
  std::string text =
      "frame " + number + " time=" + number_text::fixed(frame.time, 6) +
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
    text += "press " + number + " time=" + number_text::fixed(frame.time, 6) + " " +
            plainPosition(press) + "\n";
  }
  return text;
}

}  // namespace monitor
