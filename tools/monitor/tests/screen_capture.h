// The table's frames read back from what was written to the terminal: the
// monitor's output through a pseudo-terminal, or the renderer's own text.
#ifndef HALVEX_MONITOR_TESTS_SCREEN_CAPTURE_H
#define HALVEX_MONITOR_TESTS_SCREEN_CAPTURE_H

#include <cstddef>
#include <string>
#include <vector>

namespace monitor_test {

// A frame of the table as the screen shows it: the text from a cursor-home to
// the clear-below that ends the frame, cut into rows (at line feeds and where
// the cursor is moved to a row), escape sequences removed.
struct Screen {
  std::vector<std::string> rows;
};

// Every complete frame drawn in `output` from position `from`.
std::vector<Screen> screensIn(const std::string &output, size_t from = 0);

// Columns a row takes (one per UTF-8 character).
size_t columnsOf(const std::string &row);

}  // namespace monitor_test

#endif  // HALVEX_MONITOR_TESTS_SCREEN_CAPTURE_H
