// The event CSV (event_format.h defines it), read back by a scene's
// "event_file" piece by piece: only its events are kept.
#ifndef SIMVR_SCENE_EVENT_CSV_H
#define SIMVR_SCENE_EVENT_CSV_H

#include <simvr_scene/recording_file.h>
#include <simvr_scene/scene.h>

#include <string>
#include <string_view>
#include <vector>

#include "csv_lines.h"

namespace simvr::scene {

class EventReader {
 public:
  // Appends to `events`, which must outlive the reader.
  explicit EventReader(std::vector<Event> &events);
  EventReader(const EventReader &) = delete;
  EventReader &operator=(const EventReader &) = delete;

  // False with `error` set to "line N: problem" at the first problem.
  bool take(std::string_view piece, std::string &error) { return lines_.take(piece, error); }
  // After the last piece: the last line, and a file without even a header.
  bool finish(std::string &error);

 private:
  std::string takeLine(std::string_view line);

  std::vector<Event> &events_;
  CsvLines lines_;
  bool sawHeader_ = false;
};

// Hands the whole event file to `reader`, a piece at a time. False with
// `error` set: `inFile` with "line N: problem" for a problem in the file,
// else the reason it could not be read (replay_limits::kMaxEventFileBytes at
// most).
bool readEvents(const RecordingFile &file, EventReader &reader, std::string &error, bool &inFile);

}  // namespace simvr::scene

#endif  // SIMVR_SCENE_EVENT_CSV_H
