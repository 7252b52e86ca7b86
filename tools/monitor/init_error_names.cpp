#include "init_error_names.h"

#include <openvr.h>

namespace monitor {
namespace {

struct ErrorName {
  vr::EVRInitError error;
  const char *name;
};

#define HALVEX_MONITOR_ERROR(name) \
  { vr::name, #name }
constexpr ErrorName kNames[] = {
    HALVEX_MONITOR_ERROR(VRInitError_None),
    HALVEX_MONITOR_ERROR(VRInitError_Unknown),
    HALVEX_MONITOR_ERROR(VRInitError_Init_InstallationNotFound),
    HALVEX_MONITOR_ERROR(VRInitError_Init_InstallationCorrupt),
    HALVEX_MONITOR_ERROR(VRInitError_Init_VRClientDLLNotFound),
    HALVEX_MONITOR_ERROR(VRInitError_Init_FactoryNotFound),
    HALVEX_MONITOR_ERROR(VRInitError_Init_InterfaceNotFound),
    HALVEX_MONITOR_ERROR(VRInitError_Init_HmdNotFound),
    HALVEX_MONITOR_ERROR(VRInitError_Init_NotInitialized),
    HALVEX_MONITOR_ERROR(VRInitError_Init_PathRegistryNotFound),
    HALVEX_MONITOR_ERROR(VRInitError_Init_NoServerForBackgroundApp),
};
#undef HALVEX_MONITOR_ERROR

}  // namespace

std::string initErrorName(int32_t error) {
  for (const ErrorName &entry : kNames) {
    if (entry.error == error) return entry.name;
  }
  return std::to_string(error);
}

}  // namespace monitor
