#include "lost_marks.h"

#include <keyframe_format/lost_marks.h>
#include <keyframe_format/replay_limits.h>

#include <algorithm>
#include <cmath>

namespace simvr::scene {

std::string LostMarks::take(std::string_view line) {
  double time = 0.0;
  std::array<bool, kDeviceCount> named{};
  std::string problem = keyframe_format::readLostMark(
      line, kDeviceCount, time, [&](uint64_t device) { named[device] = true; });
  if (!problem.empty()) return problem;
  if (!std::isfinite(time) || time < 0.0 || time > replay_limits::kMaxSeconds) {
    return "a #lost mark's time must be between 0 and " +
           replay_limits::limitText(replay_limits::kMaxSeconds) + " seconds";
  }
  for (size_t device = 0; device < kDeviceCount; ++device) {
    if (!named[device]) continue;
    if (time < latest_[device]) return "time goes back for device " + std::to_string(device);
    latest_[device] = time;
    if (!since_[device]) since_[device] = time;
  }
  return "";
}

void LostMarks::row(size_t device, double time) {
  latest_[device] = std::max(latest_[device], time);
  if (!since_[device]) return;
  if (time > *since_[device]) recording_.lost[device].push_back({*since_[device], time});
  since_[device].reset();
}

void LostMarks::finish() {
  for (size_t device = 0; device < kDeviceCount; ++device) {
    if (!since_[device]) continue;
    recording_.lost[device].push_back({*since_[device], replay_limits::kMaxSeconds});
    since_[device].reset();
  }
}

void addRecordedLoss(const KeyframeMotion &motion, std::vector<LostInterval> &lost) {
  if (!motion.lost || motion.lost->empty() || !motion.frames || motion.frames->empty()) return;
  // As keyframesAt plays the rows: recording time = scene time (modulo the
  // length when looping) + start.
  const double start = motion.shift ? motion.frames->front().time : 0.0;
  const double length = motion.frames->back().time - start;
  const bool loops = motion.loop && length > 0.0;
  for (const LostSpan &span : *motion.lost) {
    const double from = std::max(span.from, start);
    const double to = loops ? std::min(span.to, start + length) : span.to;
    if (!(to > from)) continue;
    lost.push_back({from - start, to - start, loops ? length : 0.0});
  }
}

}  // namespace simvr::scene
