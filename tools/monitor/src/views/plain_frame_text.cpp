#include "views/plain_frame_text.h"

#include <escaped_text/escaped_text.h>
#include <number_text/number_text.h>
#include <openvr.h>

#include <charconv>
#include <cmath>
#include <cstdint>

#include "sampling/init_error_text.h"

namespace monitor {
namespace {

// Each value appended as " key=value": round-tripping the float a runtime
// delivered, or with `digits` decimals; nan and inf print as such.
void appendValue(std::string &text, const char *key, double value, std::optional<int> digits) {
  text += key;
  if (digits) {
    appendRounded(text, value, *digits);
  } else {
    number_text::appendGeneral(text, value, 9);
  }
}

void appendPosition(std::string &text, const Pose &p, std::optional<int> digits) {
  appendValue(text, "x=", p.x, digits);
  appendValue(text, " y=", p.y, digits);
  appendValue(text, " z=", p.z, digits);
}

void appendPose(std::string &text, const Pose &p, std::optional<int> digits) {
  appendPosition(text, p, digits);
  appendValue(text, " qw=", p.qw, digits);
  appendValue(text, " qx=", p.qx, digits);
  appendValue(text, " qy=", p.qy, digits);
  appendValue(text, " qz=", p.qz, digits);
}

void appendNumber(std::string &text, const char *key, uint64_t value) {
  char digits[20];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  text += key;
  text.append(digits, end);
}

// The end of a device's line: " index=N", its pose, the line's end.
void appendIndexAndPose(std::string &text, const DeviceSample &device, std::optional<int> digits) {
  appendNumber(text, " index=", device.index);
  text += ' ';
  appendPose(text, device.pose, digits);
  text += '\n';
}

}  // namespace

void appendRounded(std::string &text, double value, int digits) {
  const size_t start = text.size();
  number_text::appendFixed(text, value, digits);
  if (text[start] == '-' && text.find_first_not_of("0.", start + 1) == std::string::npos) {
    text.erase(start, 1);
  }
}

std::string rounded(double value, int digits) {
  std::string text;
  appendRounded(text, value, digits);
  return text;
}

std::string deviceIndexText(uint32_t index) {
  return index == vr::k_unTrackedDeviceIndexInvalid ? "none" : std::to_string(index);
}

// The library's file name escaped, so that it stays on its line. The room
// comes last, as "scene=FILE from=HALVEX_SIM_SCENE" or "remote=URL from=--remote".
std::string connectLine(const Session &session) {
  const ServedRoom &room = session.room;
  return "connect library=" + escaped_text::escaped(session.library, "") +
         " runtime=" + session.runtime + " status=" + initErrorName(session.status) +
         " code=" + std::to_string(session.status) +
         " connected=" + (session.connected ? "yes" : "no") +
         (session.web.empty() ? "" : " web=" + session.web) +
         (room.kind.empty() ? "" : " " + room.kind + "=" + room.shown + " from=" + room.source) +
         "\n";
}

void appendPlainFrame(std::string &text, const Frame &frame, std::optional<int> digits) {
  const auto number = [&] { appendNumber(text, " ", frame.number); };
  text += "frame";
  number();
  text += " time=";
  number_text::appendFixed(text, frame.time, 6);
  text += frame.connected ? " connected=yes" : " connected=no";
  text += " left=";
  text += deviceIndexText(frame.left);
  text += " right=";
  text += deviceIndexText(frame.right);
  text += " trackers=";
  text += std::to_string(frame.trackerCount);
  text += " highest=";
  text += std::to_string(frame.highest);
  text += '\n';
  for (const ControllerSample &controller : frame.controllers) {
    text += "controller";
    number();
    text += controller.left ? " hand=left" : " hand=right";
    appendIndexAndPose(text, controller.device, digits);
  }
  for (const TrackerSample &tracker : frame.trackers) {
    text += "tracker";
    number();
    appendNumber(text, " n=", tracker.n);
    appendIndexAndPose(text, tracker.device, digits);
  }
  for (const DeviceSample &device : frame.devices) {
    text += "device";
    number();
    appendIndexAndPose(text, device, digits);
  }
  for (const Pose &press : frame.presses) {
    text += "press";
    number();
    text += " time=";
    number_text::appendFixed(text, frame.time, 6);
    text += ' ';
    appendPosition(text, press, digits);
    text += '\n';
  }
}

}  // namespace monitor
