// The runtime module the OpenVR loader loads from <runtime>/bin/linux64
// (vrclient.so), or on Windows from <runtime>\bin (vrclient_x64.dll). It is
// only a door: the client core and all state live in libsimvr, which outlives
// this module when the loader unloads it after a failed connection.
#include "client_core.h"

#include <cstring>

#if defined(_WIN32)
#define SIMVR_RUNTIME_EXPORT extern "C" __declspec(dllexport)
#else
#define SIMVR_RUNTIME_EXPORT extern "C" __attribute__((visibility("default")))
#endif

SIMVR_RUNTIME_EXPORT void *VRClientCoreFactory(const char *interfaceName, int *returnCode) {
  const bool known =
      interfaceName != nullptr && std::strcmp(interfaceName, vr::IVRClientCore_Version) == 0;
  if (returnCode != nullptr) {
    *returnCode = known ? vr::VRInitError_None : vr::VRInitError_Init_InterfaceNotFound;
  }
  return known ? simvr::clientCore() : nullptr;
}
