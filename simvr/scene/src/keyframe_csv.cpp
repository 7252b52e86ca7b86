#include <simvr_scene/keyframe_csv.h>

#include <simvr_scene/keyframe_stream.h>
#include <simvr_scene/motion.h>
#include <simvr_scene/recording_file.h>
#include "bounded_text.h"
#include "csv_lines.h"
#include "keyframe_rows.h"
#include "lost_marks.h"

#include <number_text/number_text.h>
#include <recording_format/keyframe_format.h>
#include <recording_format/lost_marks.h>
#include <recording_format/replay_limits.h>
#include <simvr_device_state/device_state.h>

#include <algorithm>
#include <cmath>

namespace simvr::scene {
namespace {

using keyframe_format::kColumnCount;
const char *const *const kColumnNames = keyframe_format::kColumns;
using replay_limits::kMaxCoordinate;
using replay_limits::kMaxSeconds;
using replay_limits::limitText;

// A whole field as a finite decimal number; no spaces, no hex, no inf/nan.
bool parseNumber(std::string_view field, double &value) {
  return number_text::parseDecimal(field, value) && std::isfinite(value);
}

// One row's values, or an empty string and the problem of the first that is
// wrong: the count of columns, a field that is no number, a value out of range.
using RowValues = double[kColumnCount];
std::string readValues(std::string_view line, RowValues &values) {
  std::string_view fields[kColumnCount];
  const size_t count = splitFields(line, fields);
  if (count != kColumnCount) {
    return "expected " + std::to_string(kColumnCount) + " columns, found " + std::to_string(count);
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

std::string timeGoesBack(size_t device) {
  return "time goes back for device " + std::to_string(device);
}

// Adds one data row to its device's frames; the problem when it is refused.
std::string addRow(std::string_view line, Recording &recording, LostMarks &marks) {
  uint32_t device = 0;
  Keyframe frame;
  std::string problem = readKeyframe(line, device, frame);
  if (!problem.empty()) return problem;
  std::vector<Keyframe> &frames = recording.devices[device];
  if (!frames.empty() && frame.time < frames.back().time) return timeGoesBack(device);
  frames.push_back(frame);
  marks.row(device, frame.time);
  return "";
}

// Reads a recording too long to hold: checks every line as RecordingReader
// does, keeps the index a KeyframeStream replays it from, and adds the spans
// of pose loss its #lost marks name to `loss.lost` (held, as they are for a
// held recording; `loss.devices` stay empty).
class StreamIndexer {
 public:
  explicit StreamIndexer(Recording &loss)
      : lines_(keyframe_format::kHeader, [this](std::string_view line) { return takeLine(line); }),
        marks_(loss) {}

  bool take(std::string_view piece, std::string &error) { return lines_.take(piece, error); }
  bool finish(std::string &error) {
    if (!lines_.finish(error)) return false;
    closeBlock();
    marks_.finish();
    return true;
  }

  std::vector<KeyframeStream::Block> blocks;
  std::array<KeyframeStream::Track, kDeviceCount> tracks;
  size_t maxRows = 0;

 private:
  std::string takeLine(std::string_view line) {
    placeLineInBlock(lines_, KeyframeStream::kBlockBytes, block_, [this] { closeBlock(); });
    if (keyframe_format::isLostMark(line)) return marks_.take(line);
    if (isPassedOver(line)) return "";
    uint32_t device = 0;
    Keyframe frame;
    std::string problem = readKeyframe(line, device, frame);
    if (!problem.empty()) return problem;
    KeyframeStream::Track &track = tracks[device];
    if (track.rows > 0 && frame.time < track.last.time) return timeGoesBack(device);
    if (anyRow_ && frame.time < lastTime_) {
      return "time goes back from " + keyframe_format::timeText(lastTime_) + " s to " +
             keyframe_format::timeText(frame.time) + " s: a keyframe file larger than " +
             replay_limits::mebibytes(replay_limits::kMaxHeldKeyframeFileBytes) +
             " lists its rows in time order, as the monitor writes them";
    }
    anyRow_ = true;
    lastTime_ = frame.time;
    if (block_.rows++ == 0) block_.firstTime = frame.time;
    const size_t blockNumber = blocks.size();
    if (track.rows == 0) {
      track.first = frame;
    } else if (blockNumber >= lastBlock_[device] + 2) {
      track.bridges.push_back({track.last, frame});
    }
    track.last = frame;
    ++track.rows;
    lastBlock_[device] = blockNumber;
    marks_.row(device, frame.time);
    return "";
  }

  void closeBlock() {
    if (block_.bytes == 0) return;
    if (block_.rows == 0) block_.firstTime = lastTime_;
    maxRows = std::max<size_t>(maxRows, block_.rows);
    blocks.push_back(block_);
    block_ = KeyframeStream::Block{block_.offset + block_.bytes, 0, 0, 0.0};
  }

  CsvLines lines_;
  LostMarks marks_;
  bool anyRow_ = false;
  double lastTime_ = 0.0;
  KeyframeStream::Block block_{0, 0, 0, 0.0};
  std::array<size_t, kDeviceCount> lastBlock_{};
};

}  // namespace

std::string readKeyframe(std::string_view line, uint32_t &device, Keyframe &frame) {
  RowValues values;
  std::string problem = readValues(line, values);
  if (problem.empty()) problem = rangeProblem(values);
  if (!problem.empty()) return problem;
  device = static_cast<uint32_t>(values[1]);
  frame.time = values[0];
  frame.pose.position = {values[2], values[3], values[4]};
  frame.pose.orientation = normalized(Quat{values[5], values[6], values[7], values[8]});
  return "";
}

RecordingReader::RecordingReader(Recording &recording)
    : lines_(std::make_unique<CsvLines>(
          keyframe_format::kHeader,
          [this, &recording](std::string_view line) { return takeLine(line, recording); })),
      marks_(std::make_unique<LostMarks>(recording)) {
  recording = Recording{};
}

RecordingReader::~RecordingReader() = default;

std::string RecordingReader::takeLine(std::string_view line, Recording &recording) {
  if (keyframe_format::isLostMark(line)) return marks_->take(line);
  if (isPassedOver(line)) return "";
  return addRow(line, recording, *marks_);
}

bool RecordingReader::take(std::string_view piece, std::string &error) {
  return lines_->take(piece, error);
}

bool RecordingReader::finish(std::string &error) {
  if (!lines_->finish(error)) return false;
  marks_->finish();
  return true;
}

bool parseRecording(std::string_view text, Recording &recording, std::string &error) {
  RecordingReader reader(recording);
  return reader.take(text, error) && reader.finish(error);
}

bool loadRecording(std::unique_ptr<RecordingFile> file, LoadedRecording &loaded, std::string &error,
                   bool &inFile) {
  loaded = LoadedRecording{};
  if (file->size() <= replay_limits::kMaxHeldKeyframeFileBytes) {
    RecordingReader reader(loaded.held);
    return readThrough(*file, reader, error, inFile);
  }
  StreamIndexer indexer(loaded.held);
  if (!readThrough(*file, indexer, error, inFile)) return false;
  loaded.stream = std::make_shared<KeyframeStream>(std::move(file), std::move(indexer.blocks),
                                                   std::move(indexer.tracks), indexer.maxRows);
  return true;
}

}  // namespace simvr::scene
