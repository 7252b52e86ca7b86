// The simulated "IVRClientCore_003", the object vrclient.so hands the loader.
#ifndef SIMVR_CLIENT_CORE_H
#define SIMVR_CLIENT_CORE_H

#include <openvr.h>
#include <simvr/export.h>

namespace simvr {

// The process's one client core. It keeps no state of its own, so the loader
// may unload and reload vrclient.so freely. Exported for that module.
SIMVR_API vr::IVRClientCore *clientCore();

}  // namespace simvr

#endif  // SIMVR_CLIENT_CORE_H
