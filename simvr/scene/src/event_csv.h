// The event CSV (event_format.h defines it), read back by a scene's
// "event_file" piece by piece: only its events are kept.
#ifndef SIMVR_SCENE_EVENT_CSV_H
#define SIMVR_SCENE_EVENT_CSV_H

#include <simvr_scene/recording_file.h>
#include <simvr_scene/scene.h>

#include <simvr_device_state/device_state.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "csv_lines.h"

namespace simvr::scene {

class EventStream;

class EventReader {
 public:
  // Appends to `events`, which must outlive the reader.
  explicit EventReader(std::vector<Event> &events);
  EventReader(const EventReader &) = delete;
  EventReader &operator=(const EventReader &) = delete;

  // False with `error` set to "line N: problem" at the first problem.
  bool take(std::string_view piece, std::string &error) { return lines_.take(piece, error); }
  // After the last piece: the last line, and a file without even a header.
  bool finish(std::string &error) { return lines_.finish(error); }

 private:
  std::string takeLine(std::string_view line);

  std::vector<Event> &events_;
  CsvLines lines_;
};

// Reads and checks a whole event file: held, its events appended to
// `events`, when it is at most replay_limits::kMaxHeldEventFileBytes, else
// as a stream (event_stream.h). `strangeDevice` is the first device of an
// event that `inScene` has not. False with `error` set: `inFile` with
// "line N: problem" for a problem in the file, else the reason it could not
// be read.
bool loadEvents(std::unique_ptr<RecordingFile> file, const std::array<bool, kDeviceCount> &inScene,
                std::vector<Event> &events, std::shared_ptr<EventStream> &stream,
                std::optional<uint32_t> &strangeDevice, std::string &error, bool &inFile);

// The event one data row holds, or the problem with it; allocates only for
// a problem.
std::string readEvent(std::string_view line, Event &event);

}  // namespace simvr::scene

#endif  // SIMVR_SCENE_EVENT_CSV_H
