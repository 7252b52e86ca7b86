// The keyframe CSV: what `halvex-monitor --csv` and `--record` write and the
// simulated runtime's keyframe motion reads back. A header line, then one row
// per device per frame: time,device,x,y,z,qw,qx,qy,qz. Time is seconds since
// connecting with six decimals; the pose is written with nine significant
// digits, so every float a runtime delivered reads back exactly. Numbers never
// go through the global locale. Lines starting with '#' are comments.
#ifndef KEYFRAME_FORMAT_KEYFRAME_FORMAT_H
#define KEYFRAME_FORMAT_KEYFRAME_FORMAT_H

#include <number_text/number_text.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace keyframe_format {

inline constexpr size_t kColumnCount = 9;
inline constexpr const char *kColumns[kColumnCount] = {"time", "device", "x",  "y", "z",
                                                       "qw",   "qx",     "qy", "qz"};
inline constexpr const char *kHeader = "time,device,x,y,z,qw,qx,qy,qz";

namespace detail {
constexpr bool headerListsTheColumns() {
  std::string_view header = kHeader;
  for (size_t i = 0; i < kColumnCount; ++i) {
    const std::string_view column = kColumns[i];
    if (header.substr(0, column.size()) != column) return false;
    header.remove_prefix(column.size());
    if (i + 1 < kColumnCount) {
      if (header.empty() || header.front() != ',') return false;
      header.remove_prefix(1);
    }
  }
  return header.empty();
}
static_assert(headerListsTheColumns(), "kHeader is kColumns joined with commas");
}  // namespace detail

struct Row {
  double time;
  uint32_t device;
  double x, y, z;
  double qw, qx, qy, qz;
};

inline std::string timeText(double seconds) { return number_text::fixed(seconds, 6); }

inline std::string valueText(double value) { return number_text::general(value, 9); }

// Appends the row and its "\n".
inline void appendRow(std::string &text, const Row &row) {
  text += timeText(row.time);
  text += ',';
  text += std::to_string(row.device);
  for (double value : {row.x, row.y, row.z, row.qw, row.qx, row.qy, row.qz}) {
    text += ',';
    text += valueText(value);
  }
  text += '\n';
}

// Appends "# " and the comment (one line) and its "\n".
inline void appendComment(std::string &text, std::string_view comment) {
  text += "# ";
  text += comment;
  text += '\n';
}

}  // namespace keyframe_format

#endif  // KEYFRAME_FORMAT_KEYFRAME_FORMAT_H
