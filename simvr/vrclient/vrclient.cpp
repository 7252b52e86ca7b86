// The runtime module the OpenVR loader loads from <runtime>/bin/linux64. It is
// only a door: the client core and all state live in libsimvr, which outlives
// this module when the loader unloads it after a failed connection.
#include "client_core.h"

#include <cstring>

extern "C" __attribute__((visibility("default"))) void *VRClientCoreFactory(
    const char *interfaceName, int *returnCode) {
  const bool known =
      interfaceName != nullptr && std::strcmp(interfaceName, vr::IVRClientCore_Version) == 0;
  if (returnCode != nullptr) {
    *returnCode = known ? vr::VRInitError_None : vr::VRInitError_Init_InterfaceNotFound;
  }
  return known ? simvr::clientCore() : nullptr;
}
