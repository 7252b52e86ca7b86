// Names and English texts of the vr::EVRInitError values a connection attempt
// can answer, in one table for the simulated runtime and the tools.
#ifndef OPENVR_NAMES_INIT_ERROR_NAMES_H
#define OPENVR_NAMES_INIT_ERROR_NAMES_H

#include <openvr.h>

namespace vr_init_error {

struct Text {
  vr::EVRInitError error;
  const char *name;
  const char *description;
};

inline constexpr Text kTexts[] = {
    {vr::VRInitError_None, "VRInitError_None", "No error"},
    {vr::VRInitError_Unknown, "VRInitError_Unknown", "Unknown error"},
    {vr::VRInitError_Init_InstallationNotFound, "VRInitError_Init_InstallationNotFound",
     "Installation not found"},
    {vr::VRInitError_Init_InstallationCorrupt, "VRInitError_Init_InstallationCorrupt",
     "Installation corrupt"},
    {vr::VRInitError_Init_VRClientDLLNotFound, "VRInitError_Init_VRClientDLLNotFound",
     "vrclient module not found"},
    {vr::VRInitError_Init_FactoryNotFound, "VRInitError_Init_FactoryNotFound",
     "Factory function not found"},
    {vr::VRInitError_Init_InterfaceNotFound, "VRInitError_Init_InterfaceNotFound",
     "Interface not found"},
    {vr::VRInitError_Init_HmdNotFound, "VRInitError_Init_HmdNotFound", "Headset not found"},
    {vr::VRInitError_Init_NotInitialized, "VRInitError_Init_NotInitialized", "Not initialized"},
    {vr::VRInitError_Init_PathRegistryNotFound, "VRInitError_Init_PathRegistryNotFound",
     "Path registry not found"},
    {vr::VRInitError_Init_NoServerForBackgroundApp, "VRInitError_Init_NoServerForBackgroundApp",
     "No server running for a background application"},
};

// Null for a value without an entry (newer runtimes add errors).
inline constexpr const Text *find(int32_t error) {
  for (const Text &text : kTexts) {
    if (text.error == error) return &text;
  }
  return nullptr;
}

}  // namespace vr_init_error

#endif  // OPENVR_NAMES_INIT_ERROR_NAMES_H
