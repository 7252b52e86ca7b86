// One line of a keyframe CSV as both readers take it: the reader that holds
// a recording and the stream that reads it back block by block.
#ifndef SIMVR_SCENE_KEYFRAME_ROWS_H
#define SIMVR_SCENE_KEYFRAME_ROWS_H

#include <simvr_scene/scene.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace simvr::scene {

// The device and frame of a data row (its quaternion normalised), or the
// problem with it. Allocates only for a problem.
std::string readKeyframe(std::string_view line, uint32_t &device, Keyframe &frame);

}  // namespace simvr::scene

#endif  // SIMVR_SCENE_KEYFRAME_ROWS_H
