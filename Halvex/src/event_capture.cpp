// Where a device was when its trigger was pressed, from one polled event.
#include <halvex.h>

#include "runtime_access.h"

#include <cstdlib>
#include <new>

double *GetControllerPositionAtTriggerPress(void) {
  // malloc, so the host can release it with the C runtime's free().
  double *position = static_cast<double *>(std::malloc(3 * sizeof(double)));
  if (position == nullptr) throw std::bad_alloc();
  position[0] = position[1] = position[2] = 0.0;

  vr::VREvent_t event;
  vr::TrackedDevicePose_t pose;
  if (!halvex::runtime::pollEvent(&event, &pose)) return position;

  const bool accepted = event.trackedDeviceIndex < vr::k_unMaxTrackedDeviceCount &&
                        event.eventType == vr::VREvent_ButtonPress &&
                        event.data.controller.button == vr::k_EButton_SteamVR_Trigger;
  if (accepted) {
    for (int row = 0; row < 3; ++row) {
      position[row] = static_cast<double>(pose.mDeviceToAbsoluteTracking.m[row][3]);
    }
  }
  return position;
}
