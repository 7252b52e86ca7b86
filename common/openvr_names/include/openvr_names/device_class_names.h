// The names scenes, device lists and recordings give the vr::ETrackedDeviceClass
// values, in one table for the simulated runtime and the tools.
#ifndef OPENVR_NAMES_DEVICE_CLASS_NAMES_H
#define OPENVR_NAMES_DEVICE_CLASS_NAMES_H

#include <openvr.h>

namespace vr_device_class {

struct Name {
  vr::ETrackedDeviceClass deviceClass;
  const char *name;
};

inline constexpr Name kNames[] = {
    {vr::TrackedDeviceClass_HMD, "hmd"},
    {vr::TrackedDeviceClass_Controller, "controller"},
    {vr::TrackedDeviceClass_GenericTracker, "generic_tracker"},
    {vr::TrackedDeviceClass_TrackingReference, "tracking_reference"},
    {vr::TrackedDeviceClass_DisplayRedirect, "display_redirect"},
};

// Null for TrackedDeviceClass_Invalid and for values without a name (newer
// runtimes add classes).
inline constexpr const char *nameOf(int32_t deviceClass) {
  for (const Name &entry : kNames) {
    if (entry.deviceClass == deviceClass) return entry.name;
  }
  return nullptr;
}

}  // namespace vr_device_class

#endif  // OPENVR_NAMES_DEVICE_CLASS_NAMES_H
