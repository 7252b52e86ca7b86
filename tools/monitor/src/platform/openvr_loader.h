// The OpenVR loader as the monitor reaches it for its own runtime calls (which
// device is which), one instance in the process with the one libHalvex uses.
// On Linux the monitor links the loader. On Windows it looks the loader up at
// run time, so the monitor starts without openvr_api.dll (--help, --version,
// --print-env need none) and a run that needs it says where to get it.
#ifndef HALVEX_MONITOR_OPENVR_LOADER_H
#define HALVEX_MONITOR_OPENVR_LOADER_H

#include <openvr.h>

#include <string>

namespace monitor {

using GenericInterfaceFunction = void *(*)(const char *interfaceVersion, vr::EVRInitError *error);

// Brings the loader into the process before libHalvex is loaded, by the same
// search as libHalvex's own import of it, so both reach the same one. False,
// with a one-line message in `error` naming what is missing, where to get it
// and where to put it, when it cannot be had. Once reached it stays loaded.
bool reachOpenVRLoader(std::string &error);

// The loader's VR_GetGenericInterface; null while it has not been reached.
GenericInterfaceFunction loaderGenericInterface();

}  // namespace monitor

#endif  // HALVEX_MONITOR_OPENVR_LOADER_H
