// The #lost marks of a keyframe CSV (recording_format/lost_marks.h) as they
// are read: a device named by a mark is lost from the mark until its next
// row, or to the end of the recording when no row follows.
#ifndef SIMVR_SCENE_LOST_MARKS_H
#define SIMVR_SCENE_LOST_MARKS_H

#include <simvr_scene/keyframe_csv.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace simvr::scene {

class LostMarks {
 public:
  // Adds the spans to `recording.lost`, which must outlive this.
  explicit LostMarks(Recording &recording) : recording_(recording) {}

  // A line starting with "#lost,": the problem with it, empty when it reads.
  std::string take(std::string_view line);
  // A row of `device` at `time` ends the device's loss.
  void row(size_t device, double time);
  // After the last line: a loss still open lasts to the end.
  void finish();

 private:
  Recording &recording_;
  std::array<std::optional<double>, kDeviceCount> since_{};
  std::array<double, kDeviceCount> latest_{};  // of the device's rows and marks
  size_t spans_ = 0;                           // begun, all devices together
};

}  // namespace simvr::scene

#endif  // SIMVR_SCENE_LOST_MARKS_H
