// libHalvex as a host binds it: loaded by file name at run time, all sixteen
// exports looked up by name.
#ifndef HALVEX_MONITOR_HALVEX_LIBRARY_H
#define HALVEX_MONITOR_HALVEX_LIBRARY_H

#include <halvex.h>

#include <optional>
#include <string>
#include <vector>

namespace monitor {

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

struct BoundLibrary {
  std::string path;  // the file that was loaded
  HalvexApi api;
};

// Where the monitor looks for libHalvex when no --library is given, in order:
// the one built with it, the one installed beside it, the installed libdir,
// then the soname through the dynamic loader's search path.
std::vector<std::string> defaultLibraryCandidates();

// Loads the first candidate that the dynamic loader accepts and binds every
// export. On failure returns nothing and sets `error` to a message naming the
// files tried or the exports missing. The library stays loaded for good.
std::optional<BoundLibrary> bindHalvex(const std::vector<std::string> &candidates,
                                       std::string &error);

}  // namespace monitor

#endif  // HALVEX_MONITOR_HALVEX_LIBRARY_H
