// The --scene file read and parsed before connecting, so that a scene the
// simulated runtime would refuse is named with its reason, not as a refused
// connection.
#ifndef HALVEX_MONITOR_SCENE_CHECK_H
#define HALVEX_MONITOR_SCENE_CHECK_H

#include <string>

namespace monitor {

// Whether `path` holds a scene the simulated runtime takes: a regular file of
// bounded size that parses, with the keyframe files it names. Else false with
// `error` as "FILE: PLACE: PROBLEM". Without the simulated runtime built, only
// whether it is a regular file.
bool sceneReadable(const std::string &path, std::string &error);

}  // namespace monitor

#endif  // HALVEX_MONITOR_SCENE_CHECK_H
