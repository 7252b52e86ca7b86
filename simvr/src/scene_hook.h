// What a connection attempt does when no test or tool scripts the runtime.
#ifndef SIMVR_SCENE_HOOK_H
#define SIMVR_SCENE_HOOK_H

#include "state.h"

#include <openvr.h>

namespace simvr {

// Sets up the devices and motion a fresh connection finds. Runs under the
// state's lock from IVRClientCore::Init; an error refuses the connection.
vr::EVRInitError startScene();

// Brings what a call reads up to `seconds` of the scene: the events come due
// (into the queue, as far as it has room) for every call, then presence or
// poses as `reads` asks. Runs under the state's lock; writes the state
// directly.
void serveScene(State &s, scene::SceneEngine &engine, double seconds, Reads reads) noexcept;

}  // namespace simvr

#endif  // SIMVR_SCENE_HOOK_H
