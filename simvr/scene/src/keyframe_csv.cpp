#include <simvr_scene/keyframe_csv.h>

#include <simvr_scene/motion.h>
#include "bounded_text.h"

#include <number_text/number_text.h>

#include <cmath>

namespace simvr::scene {
namespace {

using keyframe_format::kColumnCount;
constexpr double kMaxSeconds = 1e6;
constexpr double kMaxCoordinate = 1000.0;

// A whole field as a finite decimal number; no spaces, no hex, no inf/nan.
bool parseNumber(const std::string &field, double &value) {
  return number_text::parseDecimal(field, value) && std::isfinite(value);
}

std::vector<std::string> splitFields(std::string_view line) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    const size_t comma = line.find(',', start);
    fields.emplace_back(
        line.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (comma == std::string_view::npos) return fields;
    start = comma + 1;
  }
}

const char *const *const kColumnNames = keyframe_format::kColumns;

}  // namespace

bool parseRecording(std::string_view text, Recording &recording, std::string &error) {
  recording = Recording{};
  // A byte-order mark, as editors on Windows write it.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    text.remove_prefix(kByteOrderMark.size());
  }
  size_t lineNumber = 0;
  bool sawHeader = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t newline = text.find('\n', start);
    if (newline == std::string_view::npos) newline = text.size();
    std::string_view line = text.substr(start, newline - start);
    start = newline + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    if (line.find('\0') != std::string_view::npos) {
      error = where + "a NUL byte; a recording is text";
      return false;
    }

    if (!sawHeader) {
      if (line != kRecordingHeader) {
        error = where + "expected the header \"" + std::string(kRecordingHeader) + "\"";
        return false;
      }
      sawHeader = true;
      continue;
    }
    if (line.empty() || line.front() == '#') continue;

    const std::vector<std::string> fields = splitFields(line);
    if (fields.size() != kColumnCount) {
      error = where + "expected 9 columns, found " + std::to_string(fields.size());
      return false;
    }
    double values[kColumnCount];
    for (size_t i = 0; i < kColumnCount; ++i) {
      if (!parseNumber(fields[i], values[i])) {
        error = where + "column " + kColumnNames[i] + ": \"" + shortened(fields[i]) +
                "\" is not a finite number";
        return false;
      }
    }
    const double time = values[0];
    if (time < 0.0 || time > kMaxSeconds) {
      error = where + "time must be between 0 and 1e6 seconds";
      return false;
    }
    const double device = values[1];
    if (device != std::floor(device) || device < 0.0 || device >= vr::k_unMaxTrackedDeviceCount) {
      error = where + "device must be a whole number from 0 to 63";
      return false;
    }
    for (size_t i = 2; i < 5; ++i) {
      if (std::abs(values[i]) > kMaxCoordinate) {
        error = where + "column " + kColumnNames[i] + ": further than 1000 m from the origin";
        return false;
      }
    }
    const double length = std::sqrt(values[5] * values[5] + values[6] * values[6] +
                                    values[7] * values[7] + values[8] * values[8]);
    if (!std::isfinite(length) || length > 1e6) {
      error = where + "the quaternion qw,qx,qy,qz is far too long to be a rotation";
      return false;
    }
    if (!(length > 1e-6)) {
      error = where + "the quaternion qw,qx,qy,qz has no length";
      return false;
    }
    std::vector<Keyframe> &frames = recording.devices[static_cast<size_t>(device)];
    if (!frames.empty() && time < frames.back().time) {
      error = where + "time goes back for device " + std::to_string(static_cast<int>(device));
      return false;
    }
    Keyframe frame;
    frame.time = time;
    frame.pose.position = {values[2], values[3], values[4]};
    frame.pose.orientation = normalized(Quat{values[5], values[6], values[7], values[8]});
    frames.push_back(frame);
  }
  if (!sawHeader) {
    error =
        "line 1: the file is empty; expected the header \"" + std::string(kRecordingHeader) + "\"";
    return false;
  }
  return true;
}

std::string formatRecordingRow(double time, uint32_t device, const Pose &pose) {
  const Quat &q = pose.orientation;
  std::string row;
  keyframe_format::appendRow(
      row, {time, device, pose.position.x, pose.position.y, pose.position.z, q.w, q.x, q.y, q.z});
  return row;
}

}  // namespace simvr::scene
