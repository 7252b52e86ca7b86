#include "init_error_names.h"

namespace simvr {
namespace {

struct ErrorText {
  vr::EVRInitError error;
  const char *name;
  const char *description;
};

constexpr ErrorText kErrors[] = {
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

const ErrorText *find(vr::EVRInitError error) {
  for (const ErrorText &text : kErrors) {
    if (text.error == error) return &text;
  }
  return nullptr;
}

}  // namespace

const char *initErrorName(vr::EVRInitError error) {
  const ErrorText *text = find(error);
  return text != nullptr ? text->name : "VRInitError_Unrecognized";
}

const char *initErrorDescription(vr::EVRInitError error) {
  const ErrorText *text = find(error);
  return text != nullptr ? text->description : "Unrecognized error";
}

}  // namespace simvr
