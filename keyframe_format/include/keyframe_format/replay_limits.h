// The most the simulated runtime reads of a scene and of the recordings it
// replays. The scene reader refuses anything larger, and the monitor's
// recorder ends a recording before any of its files would grow past these:
// whatever it writes, a scene replays.
#ifndef KEYFRAME_FORMAT_REPLAY_LIMITS_H
#define KEYFRAME_FORMAT_REPLAY_LIMITS_H

#include <cstddef>
#include <string>

namespace replay_limits {

// A scene file: its JSON is parsed whole.
inline constexpr size_t kMaxSceneFileBytes = size_t{16} << 20;
// A keyframe CSV: read piece by piece, so only its rows are held (64 bytes a
// row). Two hours of a headset and five devices at 90 Hz are about 270 MB.
inline constexpr size_t kMaxKeyframeFileBytes = size_t{512} << 20;
// An event CSV: read piece by piece, each row an event of the scene.
inline constexpr size_t kMaxEventFileBytes = size_t{64} << 20;
// One line of a keyframe or event CSV.
inline constexpr size_t kMaxLineBytes = 1024;
// Role changes, presence and pose-loss intervals a recorded scene lists in
// all; each takes well under 160 bytes of JSON, so they stay within the scene
// file's limit.
inline constexpr size_t kMaxTimelineEntries = 100000;

// "16 MiB", as messages name a limit ("100 bytes" below a mebibyte).
inline std::string mebibytes(size_t bytes) {
  if (bytes < (size_t{1} << 20)) return std::to_string(bytes) + " bytes";
  return std::to_string(bytes >> 20) + " MiB";
}

static_assert(kMaxTimelineEntries * 160 < kMaxSceneFileBytes, "timelines fit in a scene file");

}  // namespace replay_limits

#endif  // KEYFRAME_FORMAT_REPLAY_LIMITS_H
