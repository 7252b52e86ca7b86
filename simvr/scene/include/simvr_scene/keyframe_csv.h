// The recorded-session CSV (keyframe_format.h defines it), read back by
// keyframe motion.
#ifndef SIMVR_SCENE_KEYFRAME_CSV_H
#define SIMVR_SCENE_KEYFRAME_CSV_H

#include <simvr_scene/scene.h>

#include <openvr.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace simvr::scene {

struct Recording {
  // Frames of each device index, in file order; quaternions normalised.
  std::array<std::vector<Keyframe>, vr::k_unMaxTrackedDeviceCount> devices;
};

// Reads a recording. On bad input returns false and sets `error` to
// "line N: problem".
bool parseRecording(std::string_view text, Recording &recording, std::string &error);

}  // namespace simvr::scene

#endif  // SIMVR_SCENE_KEYFRAME_CSV_H
