// Text for a terminal window, measured in columns rather than bytes.
#ifndef HALVEX_MONITOR_SCREEN_TEXT_H
#define HALVEX_MONITOR_SCREEN_TEXT_H

#include <string>
#include <string_view>

namespace monitor {

// Columns the text takes: one per UTF-8 character, as every character the
// monitor draws itself is one column wide.
size_t displayColumns(std::string_view text);

// The text cut to at most `columns` columns; a cut shows as a final "…".
std::string clipped(std::string_view text, size_t columns);

// "… N more", for what a window too small leaves out.
std::string moreMarker(size_t count);

}  // namespace monitor

#endif  // HALVEX_MONITOR_SCREEN_TEXT_H
