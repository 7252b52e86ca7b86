#include "outputs/csv_writer.h"

#include <number_text/number_text.h>
#include <recording_format/keyframe_format.h>
#include <recording_format/lost_marks.h>

#include <bitset>
#include <cmath>
#include <cstdio>
#include <optional>

#include "outputs/skip_note.h"

namespace monitor {
namespace {

// The device's row, or a comment in its place when its pose is not finite;
// whether it is a row.
bool appendPose(std::string &text, double time, uint32_t index, const Pose &p) {
  const keyframe_format::Row row{time, index, p.x, p.y, p.z, p.qw, p.qx, p.qy, p.qz};
  for (double value : {p.x, p.y, p.z, p.qw, p.qx, p.qy, p.qz}) {
    if (!std::isfinite(value)) {
      keyframe_format::appendComment(text, keyframe_format::timeText(time) + ": device " +
                                               std::to_string(index) +
                                               " has a pose that is not finite");
      return false;
    }
  }
  keyframe_format::appendRow(text, row);
  return true;
}

}  // namespace

std::string diskWarning(const std::string &path, unsigned long long bytesPerFrame, double rate,
                        unsigned long long roomLeft) {
  const double perHour = static_cast<double>(bytesPerFrame) * rate * 3600.0;
  if (static_cast<double>(roomLeft) >= perHour) return "";
  const auto minutes =
      static_cast<unsigned long long>(static_cast<double>(roomLeft) / perHour * 60.0);
  return "halvex-monitor: warning: " + path + ": the disk has " + std::to_string(roomLeft >> 20) +
         " MiB free, about " + std::to_string(minutes) + " minutes of recording at " +
         number_text::shortest(rate) + " Hz (" +
         std::to_string(static_cast<unsigned long long>(perHour) >> 20) + " MiB an hour)";
}

OutputResult CsvWriter::open() {
  std::string error;
  if (!file_.open(error) || !file_.append(std::string(keyframe_format::kHeader) + "\n", error)) {
    return file_.refused() ? OutputResult::refusal(error) : OutputResult::failure(error);
  }
  file_.markComplete();
  return OutputResult::goOn();
}

// A '#' line of its own; after an earlier failure, said then, nothing more.
OutputResult CsvWriter::note(const std::string &comment) {
  std::string text, error;
  keyframe_format::appendComment(text, comment);
  if (!file_.append(text, error)) {
    return error.empty() ? OutputResult::goOn() : OutputResult::failure(error);
  }
  file_.markComplete();
  return OutputResult::goOn();
}

OutputResult CsvWriter::started(const ClockAnchor &start) {
  origin_ = start.monotonic;
  return note(anchorText("start", start, origin_));
}

OutputResult CsvWriter::skipped(uint64_t first, uint64_t last) {
  return note(skipNote(first, last));
}

OutputResult CsvWriter::ended(const RunEnd &end) {
  return note(anchorText("end", end.clocks, origin_));
}

OutputResult CsvWriter::frame(const Frame &frame) {
  text_.clear();
  // A device without a valid pose gets no row, which a replay would take as
  // tracked, but a place in the frame's #lost mark.
  const DeviceSet lost = lostPoses(frame);
  std::bitset<kSlotCount> written;
  auto once = [&](const DeviceSample &device) {
    if (device.index >= kSlotCount || written.test(device.index)) return;
    written.set(device.index);
    if (lost.test(device.index)) return;
    if (appendPose(text_, frame.time, device.index, device.pose)) rows_.set(device.index);
  };
  for (const ControllerSample &controller : frame.controllers) once(controller.device);
  for (const TrackerSample &tracker : frame.trackers) once(tracker.device);
  for (const DeviceSample &device : frame.devices) once(device);
  if (lost.any()) {
    lostIndices_.clear();
    for (uint32_t index = 0; index < kSlotCount; ++index) {
      if (lost.test(index)) lostIndices_.push_back(index);
    }
    keyframe_format::appendLostMark(text_, frame.time, lostIndices_);
  }
  if (!anyFrame_) {
    const std::optional<unsigned long long> room = file_.roomLeft();
    const std::string warning =
        room ? diskWarning(file_.path(), text_.size(), rate_, *room) : std::string();
    if (!warning.empty()) std::fprintf(stderr, "%s\n", warning.c_str());
  }
  anyFrame_ = true;
  std::string error;
  if (!file_.append(text_, error)) return OutputResult::failure(error);
  file_.markComplete();
  return OutputResult::goOn();
}

OutputResult CsvWriter::finish() {
  std::string error;
  if (anyFrame_ && !file_.commit(error)) return OutputResult::failure(error);
  return OutputResult::goOn();
}

}  // namespace monitor
