#include "platform/openvr_loader.h"

namespace monitor {

// Linked: the dynamic linker has found the loader before main.
bool reachOpenVRLoader(std::string &) { return true; }

GenericInterfaceFunction loaderGenericInterface() { return &vr::VR_GetGenericInterface; }

}  // namespace monitor
