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

// A fixed-width column that stays readable for any answer, huge or not a number.
std::string cell(double value) {
  if (std::isnan(value)) return rightAligned("nan", 10);
  if (std::isinf(value)) return rightAligned(value > 0 ? "inf" : "-inf", 10);
  if (std::fabs(value) >= 1e5) return rightAligned(number_text::scientific(value, 2), 10);
  return rightAligned(number_text::fixed(value, 4), 10);
}

std::string tablePose(const Pose &p) {
  return cell(p.x) + cell(p.y) + cell(p.z) + cell(p.qw) + cell(p.qx) + cell(p.qy) + cell(p.qz);
}

std::string tablePosition(const Pose &p) { return cell(p.x) + cell(p.y) + cell(p.z); }

// Each line clears what was left of the previous frame's line.
std::string line(const std::string &text) { return text + "\x1b[K\n"; }

const char *kPoseHeader = "         x         y         z        qw        qx        qy        qz";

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

const char *TableView::begin() { return "\x1b[?25l\x1b[2J"; }

const char *TableView::end() { return "\x1b[?25h"; }

std::string TableView::render(const Frame &frame) {
  for (const Pose &press : frame.presses) {
    recent_.push_front(Press{frame.time, press});
    ++pressCount_;
  }
  while (recent_.size() > kPressesShown) recent_.pop_back();

  std::string text = "\x1b[H";
  text += line("Halvex monitor    frame " + std::to_string(frame.number) + "    " +
               number_text::fixed(frame.time, 3) + " s    " +
               number_text::general(session_.rate, 6) + " Hz    runtime " + session_.runtime);
  text += line("library     " + session_.library);
  text += line("connection  " + initErrorName(session_.status) + " (" +
               std::to_string(session_.status) +
               ")    connected now: " + (frame.connected ? "yes" : "no"));
  text += line("");
  text += line("controllers   left " + deviceIndexText(frame.left) + "    right " +
               deviceIndexText(frame.right));
  if (!frame.controllers.empty()) text += line("  hand  index" + std::string(kPoseHeader));
  for (const ControllerSample &controller : frame.controllers) {
    const std::string hand = controller.left ? "left " : "right";
    text += line("  " + hand + " " + rightAligned(std::to_string(controller.device.index), 5) +
                 tablePose(controller.device.pose));
  }
  text += line("");
  text += line("generic trackers " + std::to_string(frame.trackerCount) + "    highest " +
               std::to_string(frame.highest));
  if (!frame.trackers.empty()) text += line("     n      index" + std::string(kPoseHeader));
  for (const TrackerSample &tracker : frame.trackers) {
    text += line("  " + rightAligned(std::to_string(tracker.n), 4) + " " +
                 rightAligned(std::to_string(tracker.device.index), 10) +
                 tablePose(tracker.device.pose));
  }
  if (!frame.devices.empty()) {
    text += line("");
    text += line("devices");
    text += line("    index" + std::string(kPoseHeader));
    for (const DeviceSample &device : frame.devices) {
      text += line("    " + rightAligned(std::to_string(device.index), 5) + tablePose(device.pose));
    }
  }
  text += line("");
  text += line("trigger presses " + std::to_string(pressCount_) +
               (recent_.empty() ? "" : "    latest first:"));
  for (const Press &press : recent_) {
    text += line("  " + rightAligned(number_text::fixed(press.time, 3), 10) + " s" +
                 tablePosition(press.position));
  }
  text += line("");
  text += line("Ctrl-C stops.");
  return text + "\x1b[J";
}

}  // namespace monitor
