// The limits of a scene and of the recordings it replays: how much the
// simulated runtime reads, and the ranges of the values it accepts. The scene
// reader refuses anything beyond them. A recording's keyframe and event files
// have no size limit: the monitor writes them as long as the disk has room,
// and a replay reads a long one piece by piece. The recorder writes a label
// no longer than a scene takes and a scene within its size: whatever it
// writes, a scene replays. Messages name the limits from these constants, so
// a refusal says what the check does.
#ifndef KEYFRAME_FORMAT_REPLAY_LIMITS_H
#define KEYFRAME_FORMAT_REPLAY_LIMITS_H

#include <number_text/number_text.h>

#include <cstddef>
#include <string>

namespace replay_limits {

// A scene file: its JSON is parsed whole.
inline constexpr size_t kMaxSceneFileBytes = size_t{16} << 20;
// A keyframe CSV of at most this size is held, its rows in memory (64 bytes a
// row). A longer one is checked whole when the scene is loaded and replayed
// from the file a block at a time (keyframe_stream.h): its rows must be in
// time order across devices, as the monitor writes them.
inline constexpr size_t kMaxHeldKeyframeFileBytes = size_t{16} << 20;
// An event CSV of at most this size is held, each row an event of the scene;
// a longer one is checked whole when the scene is loaded and read from the
// file as its events come due (event_stream.h): its events must be in time
// order, as the monitor writes them.
inline constexpr size_t kMaxHeldEventFileBytes = size_t{16} << 20;
// One line of a keyframe or event CSV.
inline constexpr size_t kMaxLineBytes = 1024;
// Role changes, presence and pose-loss intervals a recorded scene lists in
// all; each takes well under 160 bytes of JSON, so they stay within the scene
// file's limit.
inline constexpr size_t kMaxTimelineEntries = 100000;
// Spans of pose loss one keyframe CSV names with #lost marks, all devices
// together; each is held (16 bytes) for the whole replay, a long file's too.
// A span takes more than 24 bytes of the file (its device named in a mark,
// the row that ends it), so a held file never reaches it.
inline constexpr size_t kMaxRecordedLossSpans = size_t{1} << 20;

// Times a scene and its recordings name (of a keyframe, an event, a present or
// pose-loss interval, a period, a phase): at most this many seconds.
inline constexpr double kMaxSeconds = 1e6;
// The shortest period of a motion or a repeated event, in seconds.
inline constexpr double kMinPeriod = 0.001;
// Positions and a radius within this many metres of the origin, and
// quaternion components (before normalising) within this of 0.
inline constexpr double kMaxCoordinate = 1000.0;
// A device's label (its serial number): 1 to this many characters.
inline constexpr size_t kMaxLabelLength = 64;

// A limit as messages write it, with no '+' or leading zeros in an exponent:
// "1e6", "0.001", "1000", "-1e6".
inline std::string limitText(double value) {
  std::string text = number_text::shortest(value);
  const size_t e = text.find('e');
  if (e == std::string::npos) return text;
  size_t digits = e + 1;
  if (digits < text.size() && text[digits] == '-') ++digits;
  size_t first = digits;
  if (first < text.size() && text[first] == '+') ++first;
  while (first + 1 < text.size() && text[first] == '0') ++first;
  return text.erase(digits, first - digits);
}

// "16 MiB", as messages name a limit ("100 bytes" below a mebibyte).
inline std::string mebibytes(size_t bytes) {
  if (bytes < (size_t{1} << 20)) return std::to_string(bytes) + " bytes";
  return std::to_string(bytes >> 20) + " MiB";
}

static_assert(kMaxTimelineEntries * 160 < kMaxSceneFileBytes, "timelines fit in a scene file");
static_assert(kMaxRecordedLossSpans * 24 > kMaxHeldKeyframeFileBytes,
              "a held keyframe file names fewer spans of pose loss than a replay takes");

}  // namespace replay_limits

#endif  // KEYFRAME_FORMAT_REPLAY_LIMITS_H
