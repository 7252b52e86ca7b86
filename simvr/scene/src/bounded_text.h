// Pieces of messages taken from input: whatever a scene file holds, a message
// stays one line of bounded length.
#ifndef SIMVR_SCENE_BOUNDED_TEXT_H
#define SIMVR_SCENE_BOUNDED_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>

namespace simvr::scene {

// Field names, values and file names in messages are at most this long.
inline constexpr size_t kMaxQuoted = 80;

// `text` as it is when it fits in `limit` bytes; otherwise its start and its
// end around "...", `limit` bytes in all, never cutting a UTF-8 character.
std::string shortened(std::string_view text, size_t limit = kMaxQuoted);

// Control characters (line breaks, NUL, escape) as '?': one line on a terminal.
std::string printable(std::string text);

}  // namespace simvr::scene

#endif  // SIMVR_SCENE_BOUNDED_TEXT_H
