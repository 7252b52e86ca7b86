// InitOpenVRConnection and IsOpenVRConnected: one connection status for the
// whole process.
#include <halvex.h>

#include "runtime_access.h"

namespace {

// Zero-filled: no attempt yet, so not connected. A bare error code cannot say
// that, since 0 would read as a connection that was never made.
struct ConnectionStatus {
  bool attempted;
  vr::EVRInitError lastError;
};

ConnectionStatus g_status;

}  // namespace

int32_t InitOpenVRConnection(void) {
  if (!halvex::runtime::isInstalled()) return vr::VRInitError_Init_InstallationNotFound;
  const vr::EVRInitError error = halvex::runtime::connect();
  g_status.attempted = true;
  g_status.lastError = error;
  return error;
}

bool IsOpenVRConnected(void) {
  return g_status.attempted && g_status.lastError == vr::VRInitError_None;
}
