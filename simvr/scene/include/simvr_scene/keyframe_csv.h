// The recorded-session CSV (keyframe_format.h defines it), read back by
// keyframe motion.
#ifndef SIMVR_SCENE_KEYFRAME_CSV_H
#define SIMVR_SCENE_KEYFRAME_CSV_H

#include <simvr_scene/scene.h>

#include <simvr_device_state/device_state.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace simvr::scene {

struct Recording {
  // Frames of each device index, in file order; quaternions normalised.
  std::array<std::vector<Keyframe>, kDeviceCount> devices;
  // When each device's pose was not valid: from a #lost mark to its next row.
  std::array<std::vector<LostSpan>, kDeviceCount> lost;
};

class CsvLines;
class LostMarks;

// Reads a recording that arrives in pieces: only its rows are kept.
class RecordingReader {
 public:
  // Fills `recording`, which must outlive the reader.
  explicit RecordingReader(Recording &recording);
  ~RecordingReader();
  RecordingReader(const RecordingReader &) = delete;
  RecordingReader &operator=(const RecordingReader &) = delete;

  // False with `error` set to "line N: problem" at the first problem.
  bool take(std::string_view piece, std::string &error);
  // After the last piece: the last line, and a file without even a header.
  bool finish(std::string &error);

 private:
  std::string takeLine(std::string_view line, Recording &recording);

  std::unique_ptr<CsvLines> lines_;
  std::unique_ptr<LostMarks> marks_;
};

// The spans of pose loss a keyframe motion's recording holds for its device
// (Recording::lost), in scene time: moved as its rows are played (shifted,
// looped), and added to `lost`.
void addRecordedLoss(const KeyframeMotion &motion, std::vector<LostInterval> &lost);

// Reads a recording. On bad input returns false and sets `error` to
// "line N: problem".
bool parseRecording(std::string_view text, Recording &recording, std::string &error);

class KeyframeStream;
class RecordingFile;

// A recording as a scene replays it: held whole when the file is at most
// replay_limits::kMaxHeldKeyframeFileBytes, else a stream (keyframe_stream.h)
// with only `held.lost` filled: the spans of pose loss are held either way.
struct LoadedRecording {
  Recording held;
  std::shared_ptr<KeyframeStream> stream;
};

// Reads and checks the whole file, a piece at a time. False with `error`
// set: `inFile` with "line N: problem" for a problem in the file, else the
// reason the file could not be read.
bool loadRecording(std::unique_ptr<RecordingFile> file, LoadedRecording &loaded, std::string &error,
                   bool &inFile);

}  // namespace simvr::scene

#endif  // SIMVR_SCENE_KEYFRAME_CSV_H
