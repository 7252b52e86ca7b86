// The event CSV: the button events of a recorded session, written by
// `halvex-monitor --record` as they happen and read back by a scene's
// "event_file". A header line, then one row per event:
// time,device,type,button,x,y,z, with time in seconds since connecting (six
// decimals), the event and button by their scene names, and the position the
// device had at the event (nine significant digits, so a float reads back
// exactly). Lines starting with '#' are comments.
#ifndef KEYFRAME_FORMAT_EVENT_FORMAT_H
#define KEYFRAME_FORMAT_EVENT_FORMAT_H

#include <recording_format/keyframe_format.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace event_format {

inline constexpr size_t kColumnCount = 7;
inline constexpr const char *kColumns[kColumnCount] = {"time", "device", "type", "button",
                                                       "x",    "y",      "z"};
inline constexpr const char *kHeader = "time,device,type,button,x,y,z";

struct Row {
  double time;
  uint32_t device;
  const char *type;    // "button_press", as a scene names it
  const char *button;  // "trigger"
  double x, y, z;
};

// Appends the row and its "\n".
inline void appendRow(std::string &text, const Row &row) {
  text += keyframe_format::timeText(row.time);
  text += ',';
  text += std::to_string(row.device);
  text += ',';
  text += row.type;
  text += ',';
  text += row.button;
  for (double value : {row.x, row.y, row.z}) {
    text += ',';
    text += keyframe_format::valueText(value);
  }
  text += '\n';
}

}  // namespace event_format

#endif  // KEYFRAME_FORMAT_EVENT_FORMAT_H
