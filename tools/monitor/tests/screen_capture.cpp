#include "screen_capture.h"

#include <algorithm>
#include <cstdlib>

namespace monitor_test {

std::vector<Screen> screensIn(const std::string &output, size_t from) {
  std::vector<Screen> screens;
  size_t searched = from;
  for (;;) {
    const size_t end = output.find("\x1b[J", searched);
    if (end == std::string::npos) return screens;
    const size_t start = output.rfind("\x1b[H", end);
    if (start != std::string::npos && start >= searched) {
      std::string text;
      for (size_t i = start + 3; i < end; ++i) {
        if (output[i] == '\r') continue;  // the terminal adds one before each line feed
        if (output[i] != '\x1b') {
          text += output[i];
          continue;
        }
        // A control sequence: ESC [ parameters, then a final byte from '@' to '~'.
        ++i;
        if (i < end && output[i] == '[') {
          const size_t parameters = i + 1;
          while (i + 1 < end && !(output[i + 1] >= '@' && output[i + 1] <= '~')) ++i;
          ++i;
          // The cursor to a row below (ESC [ row H, from 1): the rows in between are blank.
          if (i < end && output[i] == 'H') {
            const size_t row =
                std::strtoul(output.substr(parameters, i - parameters).c_str(), nullptr, 10);
            size_t at = std::count(text.begin(), text.end(), '\n') + 1;
            for (; at < row; ++at) text += '\n';
          }
        }
      }
      Screen screen;
      size_t at = 0;
      for (;;) {
        const size_t next = text.find('\n', at);
        screen.rows.push_back(text.substr(at, next - at));
        if (next == std::string::npos) break;
        at = next + 1;
      }
      screens.push_back(std::move(screen));
    }
    searched = end + 3;
  }
}

size_t columnsOf(const std::string &row) {
  size_t columns = 0;
  for (char byte : row) {
    if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++columns;
  }
  return columns;
}

}  // namespace monitor_test
