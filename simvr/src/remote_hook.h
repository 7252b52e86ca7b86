// A connection that serves a remote room: another monitor's stream, received
// by a thread of the runtime (simvr_remote), answers every call.
#ifndef SIMVR_REMOTE_HOOK_H
#define SIMVR_REMOTE_HOOK_H

#include <openvr.h>

#include <string>

namespace simvr {

// The URL the connection reads from: HALVEX_SIM_REMOTE, else the scene's
// "remote" (given here); empty when neither names one.
std::string remoteUrl(const std::string &sceneRemote);

// Subscribes to the stream at `url` and waits at most 2 s for its first frame.
// VRInitError_Init_NoServerForBackgroundApp when none comes (nothing there,
// a refused token), VRInitError_Init_InstallationCorrupt for a URL that is
// none; the reason on stderr, one line. Runs under the state's lock.
vr::EVRInitError startRemote(const std::string &url);

}  // namespace simvr

#endif  // SIMVR_REMOTE_HOOK_H
