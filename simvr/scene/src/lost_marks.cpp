#include "lost_marks.h"

#include <recording_format/lost_marks.h>
#include <recording_format/replay_limits.h>
#include <simvr_scene/keyframe_stream.h>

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
    if (since_[device]) continue;
    if (++spans_ > replay_limits::kMaxRecordedLossSpans) {
      return "more than " + std::to_string(replay_limits::kMaxRecordedLossSpans) +
             " spans of pose loss (#lost marks until a row) in one file";
    }
    since_[device] = time;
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
  if (!motion.lost || motion.lost->empty()) return;
  // The device's first and last rows, held or in the stream's index.
  double first = 0.0;
  double last = 0.0;
  if (motion.stream) {
    const KeyframeStream::Track &track = motion.stream->track(motion.device);
    if (track.rows == 0) return;
    first = track.first.time;
    last = track.last.time;
  } else {
    if (!motion.frames || motion.frames->empty()) return;
    first = motion.frames->front().time;
    last = motion.frames->back().time;
  }
  // As keyframesAt plays the rows: recording time = scene time (modulo the
  // length when looping) + start.
  const double start = motion.shift ? first : 0.0;
  const double length = last - start;
  const bool loops = motion.loop && length > 0.0;
  for (const LostSpan &span : *motion.lost) {
    const double from = std::max(span.from, start);
    const double to = loops ? std::min(span.to, start + length) : span.to;
    if (!(to > from)) continue;
    lost.push_back({from - start, to - start, loops ? length : 0.0});
  }
}

}  // namespace simvr::scene
