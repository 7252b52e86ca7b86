#include "frame_rendering.h"

#include <number_text/number_text.h>
#include <openvr.h>

#include <cmath>

#include "init_error_names.h"

namespace monitor {
namespace {

using number_text::rightAligned;

// Round-trips the float a runtime delivered, or with `digits` decimals; nan
// and inf print as such.
std::string valueText(double value, std::optional<int> digits) {
  return digits ? rounded(value, *digits) : number_text::general(value, 9);
}

std::string plainPose(const Pose &p, std::optional<int> digits) {
  return "x=" + valueText(p.x, digits) + " y=" + valueText(p.y, digits) +
         " z=" + valueText(p.z, digits) + " qw=" + valueText(p.qw, digits) +
         " qx=" + valueText(p.qx, digits) + " qy=" + valueText(p.qy, digits) +
         " qz=" + valueText(p.qz, digits);
}

std::string plainPosition(const Pose &p, std::optional<int> digits) {
  return "x=" + valueText(p.x, digits) + " y=" + valueText(p.y, digits) +
         " z=" + valueText(p.z, digits);
}

}  // namespace

std::string rounded(double value, int digits) {
  std::string text = number_text::fixed(value, digits);
  if (text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos) text.erase(0, 1);
  return text;
}

std::string deviceIndexText(uint32_t index) {
  return index == vr::k_unTrackedDeviceIndexInvalid ? "none" : std::to_string(index);
}

std::string connectLine(const Session &session) {
  return "connect library=" + session.library + " runtime=" + session.runtime +
         " status=" + initErrorName(session.status) + " code=" + std::to_string(session.status) +
         " connected=" + (session.connected ? "yes" : "no") +
         (session.web.empty() ? "" : " web=" + session.web) + "\n";
}

std::string plainFrame(const Frame &frame, std::optional<int> digits) {
  const std::string number = std::to_string(frame.number);
  std::string text =
      "frame " + number + " time=" + number_text::fixed(frame.time, 6) +
      " connected=" + (frame.connected ? "yes" : "no") + " left=" + deviceIndexText(frame.left) +
      " right=" + deviceIndexText(frame.right) + " trackers=" + std::to_string(frame.trackerCount) +
      " highest=" + std::to_string(frame.highest) + "\n";
  for (const ControllerSample &controller : frame.controllers) {
    text += "controller " + number + " hand=" + (controller.left ? "left" : "right") +
            " index=" + std::to_string(controller.device.index) + " " +
            plainPose(controller.device.pose, digits) + "\n";
  }
  for (const TrackerSample &tracker : frame.trackers) {
    text += "tracker " + number + " n=" + std::to_string(tracker.n) +
            " index=" + std::to_string(tracker.device.index) + " " +
            plainPose(tracker.device.pose, digits) + "\n";
  }
  for (const DeviceSample &device : frame.devices) {
    text += "device " + number + " index=" + std::to_string(device.index) + " " +
            plainPose(device.pose, digits) + "\n";
  }
  for (const Pose &press : frame.presses) {
    text += "press " + number + " time=" + number_text::fixed(frame.time, 6) + " " +
            plainPosition(press, digits) + "\n";
  }
  return text;
}

}  // namespace monitor
