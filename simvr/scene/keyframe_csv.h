// The recorded-session CSV: a header line, then one row per device per frame
// (time,device,x,y,z,qw,qx,qy,qz). Written by the monitor, read back by
// keyframe motion.
#ifndef SIMVR_SCENE_KEYFRAME_CSV_H
#define SIMVR_SCENE_KEYFRAME_CSV_H

#include "scene.h"

#include <openvr.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace simvr::scene {

inline constexpr const char *kRecordingHeader = "time,device,x,y,z,qw,qx,qy,qz";

struct Recording {
  // Frames of each device index, in file order; quaternions normalised.
  std::array<std::vector<Keyframe>, vr::k_unMaxTrackedDeviceCount> devices;
};

// Reads a recording. On bad input returns false and sets `error` to
// "line N: problem".
bool parseRecording(std::string_view text, Recording &recording, std::string &error);

// One row, numbers with enough digits to read back the same floats, with "\n".
std::string formatRecordingRow(double time, uint32_t device, const Pose &pose);

}  // namespace simvr::scene

#endif  // SIMVR_SCENE_KEYFRAME_CSV_H
