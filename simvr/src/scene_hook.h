// What a connection attempt does when no test or tool scripts the runtime.
#ifndef SIMVR_SCENE_HOOK_H
#define SIMVR_SCENE_HOOK_H

#include <openvr.h>

namespace simvr {

// Sets up the devices and motion a fresh connection finds. Runs under the
// state's lock from IVRClientCore::Init; an error refuses the connection.
vr::EVRInitError startScene();

}  // namespace simvr

#endif  // SIMVR_SCENE_HOOK_H
