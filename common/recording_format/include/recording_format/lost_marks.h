// Pose loss in a keyframe CSV. A device whose pose is not valid at a frame
// has no row at that frame's time; a mark line names it instead:
//   #lost,2.000118,5,7
// the frame's time (six decimals, as a row's) and the devices, in index
// order. The monitor writes one mark per frame in which any device it shows
// has no valid pose. It starts with '#', so a reader that knows no marks
// skips it as a comment; one that does reads the device as lost from the
// mark until the device's next row.
#ifndef KEYFRAME_FORMAT_LOST_MARKS_H
#define KEYFRAME_FORMAT_LOST_MARKS_H

#include <number_text/number_text.h>
#include <recording_format/keyframe_format.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace keyframe_format {

inline constexpr std::string_view kLostMark = "#lost,";

inline bool isLostMark(std::string_view line) {
  return line.substr(0, kLostMark.size()) == kLostMark;
}

// Appends "#lost,TIME,D,...\n" for the devices, a range of indices.
template <typename Devices>
void appendLostMark(std::string &text, double time, const Devices &devices) {
  text += kLostMark;
  text += timeText(time);
  for (const uint32_t device : devices) {
    text += ',';
    text += std::to_string(device);
  }
  text += '\n';
}

// A mark's fields after "#lost,": its time as text and each device index in
// turn, for `onDevice(uint64_t)`. Empty when the mark reads, else the problem
// (a field that is no number, a device beyond `deviceCount`); the time is
// the caller's to check, as a row's.
template <typename OnDevice>
std::string readLostMark(std::string_view line, uint32_t deviceCount, double &time,
                         OnDevice onDevice) {
  std::string_view rest = line.substr(kLostMark.size());
  size_t comma = rest.find(',');
  if (!number_text::parseDecimal(rest.substr(0, comma), time)) {
    return "a #lost mark's time is not a number";
  }
  while (comma != std::string_view::npos) {
    rest.remove_prefix(comma + 1);
    comma = rest.find(',');
    uint64_t device = 0;
    if (!number_text::parseUnsigned(rest.substr(0, comma), device) || device >= deviceCount) {
      return "a #lost mark's device must be a whole number from 0 to " +
             std::to_string(deviceCount - 1);
    }
    onDevice(device);
  }
  return "";
}

}  // namespace keyframe_format

#endif  // KEYFRAME_FORMAT_LOST_MARKS_H
