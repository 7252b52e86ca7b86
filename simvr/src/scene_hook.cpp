#include "scene_hook.h"

namespace simvr {

// Until scenes exist the unscripted runtime is an empty room.
vr::EVRInitError startScene() { return vr::VRInitError_None; }

}  // namespace simvr
