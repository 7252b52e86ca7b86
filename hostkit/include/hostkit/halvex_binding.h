// libHalvex as a host binds it: loaded by file name at run time, all sixteen
// exports looked up by name.
#ifndef HALVEX_HOSTKIT_HALVEX_BINDING_H
#define HALVEX_HOSTKIT_HALVEX_BINDING_H

#include <halvex.h>

#include <optional>
#include <string>
#include <vector>

namespace hostkit {

struct HalvexApi {
  decltype(&::InitOpenVRConnection) InitOpenVRConnection;
  decltype(&::IsOpenVRConnected) IsOpenVRConnected;
  decltype(&::GetTrackedObjectXPosition) GetTrackedObjectXPosition;
  decltype(&::GetTrackedObjectYPosition) GetTrackedObjectYPosition;
  decltype(&::GetTrackedObjectZPosition) GetTrackedObjectZPosition;
  decltype(&::GetTrackedObjectQuaternionW) GetTrackedObjectQuaternionW;
  decltype(&::GetTrackedObjectQuaternionX) GetTrackedObjectQuaternionX;
  decltype(&::GetTrackedObjectQuaternionY) GetTrackedObjectQuaternionY;
  decltype(&::GetTrackedObjectQuaternionZ) GetTrackedObjectQuaternionZ;
  decltype(&::GetTrackedObjectPose) GetTrackedObjectPose;
  decltype(&::GetLeftControllerIndex) GetLeftControllerIndex;
  decltype(&::GetRightControllerIndex) GetRightControllerIndex;
  decltype(&::GetNumberOfGenericTrackers) GetNumberOfGenericTrackers;
  decltype(&::GetGenericTrackerIndex) GetGenericTrackerIndex;
  decltype(&::GetCurrentHighestGenericTrackerIndex) GetCurrentHighestGenericTrackerIndex;
  decltype(&::GetControllerPositionAtTriggerPress) GetControllerPositionAtTriggerPress;
};

struct BoundHalvex {
  std::string path;  // the file that was loaded
  void *handle;      // from openLibrary; the caller decides whether to close it
  HalvexApi api;
};

// Loads the first candidate that the dynamic loader accepts and binds every
// export. On failure returns nothing and sets `error` to a message naming the
// files tried, or every export that is missing (that library is closed again).
std::optional<BoundHalvex> bindHalvex(const std::vector<std::string> &candidates,
                                      std::string &error);

}  // namespace hostkit

#endif  // HALVEX_HOSTKIT_HALVEX_BINDING_H
