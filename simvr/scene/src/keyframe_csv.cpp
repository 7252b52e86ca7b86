#include <simvr_scene/keyframe_csv.h>

#include <simvr_scene/motion.h>
#include "bounded_text.h"
#include "csv_lines.h"
#include "lost_marks.h"

#include <keyframe_format/keyframe_format.h>
#include <keyframe_format/lost_marks.h>
#include <keyframe_format/replay_limits.h>
#include <number_text/number_text.h>
#include <simvr_device_state/device_state.h>

#include <cmath>

namespace simvr::scene {
namespace {

using keyframe_format::kColumnCount;
const char *const *const kColumnNames = keyframe_format::kColumns;
using replay_limits::kMaxCoordinate;
using replay_limits::kMaxSeconds;
using replay_limits::limitText;

// A byte-order mark, as editors on Windows write it before the header.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string expectedHeader() {
  return "expected the header \"" + std::string(keyframe_format::kHeader) + "\"";
}

// A whole field as a finite decimal number; no spaces, no hex, no inf/nan.
bool parseNumber(std::string_view field, double &value) {
  return number_text::parseDecimal(field, value) && std::isfinite(value);
}

// One row's values, or an empty string and the problem of the first that is
// wrong: the count of columns, a field that is no number, a value out of range.
using RowValues = double[kColumnCount];
std::string readValues(std::string_view line, RowValues &values) {
  const std::vector<std::string_view> fields = splitFields(line);
  if (fields.size() != kColumnCount) {
    return "expected " + std::to_string(kColumnCount) + " columns, found " +
           std::to_string(fields.size());
  }
  for (size_t i = 0; i < kColumnCount; ++i) {
    if (!parseNumber(fields[i], values[i])) {
      return std::string("column ") + kColumnNames[i] + ": \"" + shortened(fields[i]) +
             "\" is not a finite number";
    }
  }
  return "";
}

// Why a row's values cannot be a keyframe; empty when they can.
std::string rangeProblem(const RowValues &values) {
  const double time = values[0];
  if (time < 0.0 || time > kMaxSeconds) {
    return "time must be between 0 and " + limitText(kMaxSeconds) + " seconds";
  }
  const double device = values[1];
  if (device != std::floor(device) || device < 0.0 || device >= kDeviceCount) {
    return "device must be a whole number from 0 to " + std::to_string(kDeviceCount - 1);
  }
  for (size_t i = 2; i < 5; ++i) {
    if (std::abs(values[i]) > kMaxCoordinate) {
      return std::string("column ") + kColumnNames[i] + ": further than " +
             limitText(kMaxCoordinate) + " m from the origin";
    }
  }
  const double length = std::sqrt(values[5] * values[5] + values[6] * values[6] +
                                  values[7] * values[7] + values[8] * values[8]);
  if (!std::isfinite(length) || length > 1e6) {
    return "the quaternion qw,qx,qy,qz is far too long to be a rotation";
  }
  if (!(length > 1e-6)) return "the quaternion qw,qx,qy,qz has no length";
  return "";
}

// Adds one data row to its device's frames; the problem when it is refused.
std::string addRow(std::string_view line, Recording &recording, LostMarks &marks) {
  RowValues values;
  std::string problem = readValues(line, values);
  if (problem.empty()) problem = rangeProblem(values);
  if (!problem.empty()) return problem;
  const auto device = static_cast<size_t>(values[1]);
  std::vector<Keyframe> &frames = recording.devices[device];
  Keyframe frame;
  frame.time = values[0];
  if (!frames.empty() && frame.time < frames.back().time) {
    return "time goes back for device " + std::to_string(device);
  }
  frame.pose.position = {values[2], values[3], values[4]};
  frame.pose.orientation = normalized(Quat{values[5], values[6], values[7], values[8]});
  frames.push_back(frame);
  marks.row(device, frame.time);
  return "";
}

}  // namespace

RecordingReader::RecordingReader(Recording &recording)
    : lines_(std::make_unique<CsvLines>(
          [this, &recording](std::string_view line) { return takeLine(line, recording); })),
      marks_(std::make_unique<LostMarks>(recording)) {
  recording = Recording{};
}

RecordingReader::~RecordingReader() = default;

std::string RecordingReader::takeLine(std::string_view line, Recording &recording) {
  if (!sawHeader_) {
    if (line.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
      line.remove_prefix(kByteOrderMark.size());
    }
    sawHeader_ = true;
    return line == keyframe_format::kHeader ? "" : expectedHeader();
  }
  if (keyframe_format::isLostMark(line)) return marks_->take(line);
  if (line.empty() || line.front() == '#') return "";
  return addRow(line, recording, *marks_);
}

bool RecordingReader::take(std::string_view piece, std::string &error) {
  return lines_->take(piece, error);
}

bool RecordingReader::finish(std::string &error) {
  if (!lines_->finish(error)) return false;
  if (!sawHeader_) {
    error = "line 1: the file is empty; " + expectedHeader();
    return false;
  }
  marks_->finish();
  return true;
}

bool parseRecording(std::string_view text, Recording &recording, std::string &error) {
  RecordingReader reader(recording);
  return reader.take(text, error) && reader.finish(error);
}

}  // namespace simvr::scene
