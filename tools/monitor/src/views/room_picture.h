// A top-down picture of the room: the x-z plane, x to the right and z down,
// each device drawn where it is.
#ifndef HALVEX_MONITOR_ROOM_PICTURE_H
#define HALVEX_MONITOR_ROOM_PICTURE_H

#include <string>
#include <vector>

namespace monitor {

struct RoomMark {
  double x;
  double z;
  std::string label;  // drawn with its first character at the position
};

// `columns` x `rows` lines of text, the room's origin drawn as "o" when it is
// in view (the first line is the title, shortened to fit
// whole: "top view, grid 1 m   x right, z down, o origin" down to
// "grid 1 m"). The scale is the
// same both ways (a character is about twice as tall as wide) and fits every
// mark with finite coordinates; the grid has a line every whole metre, or
// every 2, 5, 10, 20 m... for a room too large for that, as the title says. Marks
// are drawn in order, so a later one covers an earlier one.
std::vector<std::string> roomPicture(const std::vector<RoomMark> &marks, size_t columns,
                                     size_t rows);

// The same into `lines`, whose strings keep their room from the last time.
void drawRoomPicture(std::vector<std::string> &lines, const std::vector<RoomMark> &marks,
                     size_t columns, size_t rows);

}  // namespace monitor

#endif  // HALVEX_MONITOR_ROOM_PICTURE_H
