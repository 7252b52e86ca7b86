// The files a scene replays, so a recording never overwrites the file it is
// being replayed from.
#ifndef HALVEX_MONITOR_REPLAYED_FILES_H
#define HALVEX_MONITOR_REPLAYED_FILES_H

#include <string>
#include <vector>

namespace monitor {

// The keyframe and event files named by the scene file at `scenePath`, as
// the simulated runtime finds them (relative to the scene's directory). Empty
// when the scene cannot be read: the runtime will refuse it with its own
// message.
std::vector<std::string> filesReplayedBy(const std::string &scenePath);

}  // namespace monitor

#endif  // HALVEX_MONITOR_REPLAYED_FILES_H
