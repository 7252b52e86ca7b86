#include "csv_writer.h"

#include <keyframe_format/keyframe_format.h>
#include <number_text/number_text.h>

#include <bitset>
#include <cmath>
#include <cstdio>
#include <optional>

namespace monitor {
namespace {

// The device's row, or a comment in its place when its pose is not finite.
void appendPose(std::string &text, double time, uint32_t index, const Pose &p) {
  const keyframe_format::Row row{time, index, p.x, p.y, p.z, p.qw, p.qx, p.qy, p.qz};
  for (double value : {p.x, p.y, p.z, p.qw, p.qx, p.qy, p.qz}) {
    if (!std::isfinite(value)) {
      keyframe_format::appendComment(text, keyframe_format::timeText(time) + ": device " +
                                               std::to_string(index) +
                                               " has a pose that is not finite");
      return;
    }
  }
  keyframe_format::appendRow(text, row);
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
    return OutputResult::failure(error);
  }
  file_.markComplete();
  return OutputResult::goOn();
}

OutputResult CsvWriter::frame(const Frame &frame) {
  text_.clear();
  std::bitset<kSlotCount> written;
  auto once = [&](const DeviceSample &device) {
    if (device.index >= kSlotCount || written.test(device.index)) return;
    written.set(device.index);
    appendPose(text_, frame.time, device.index, device.pose);
  };
  for (const ControllerSample &controller : frame.controllers) once(controller.device);
  for (const TrackerSample &tracker : frame.trackers) once(tracker.device);
  for (const DeviceSample &device : frame.devices) once(device);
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
