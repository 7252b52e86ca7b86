// The note a recording keeps where the grid skipped frames:
// "skipped first=1234 last=1236 count=3", frames first to last, each more than
// a period late.
#ifndef HALVEX_MONITOR_SKIP_NOTE_H
#define HALVEX_MONITOR_SKIP_NOTE_H

#include <cstdint>
#include <string>

namespace monitor {

inline std::string skipNote(uint64_t first, uint64_t last) {
  return "skipped first=" + std::to_string(first) + " last=" + std::to_string(last) +
         " count=" + std::to_string(last - first + 1);
}

}  // namespace monitor

#endif  // HALVEX_MONITOR_SKIP_NOTE_H
