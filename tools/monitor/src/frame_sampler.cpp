#include "frame_sampler.h"

#include <algorithm>
#include <cstdlib>

namespace monitor {
namespace {

Pose poseOf(const HalvexApi &api, uint32_t index) {
  const int32_t slot = static_cast<int32_t>(index);
  return Pose{api.GetTrackedObjectXPosition(slot),   api.GetTrackedObjectYPosition(slot),
              api.GetTrackedObjectZPosition(slot),   api.GetTrackedObjectQuaternionW(slot),
              api.GetTrackedObjectQuaternionX(slot), api.GetTrackedObjectQuaternionY(slot),
              api.GetTrackedObjectQuaternionZ(slot)};
}

void takePresses(const HalvexApi &api, std::vector<Pose> &presses) {
  for (int i = 0; i < kEventsPerFrame; ++i) {
    double *position = api.GetControllerPositionAtTriggerPress();
    if (position == nullptr) continue;  // never from libHalvex; tolerated from others
    const double x = position[0], y = position[1], z = position[2];
    std::free(position);
    // NaN counts as an answer too: it compares unequal to zero.
    if (x != 0.0 || y != 0.0 || z != 0.0) presses.push_back(Pose{x, y, z, 0.0, 0.0, 0.0, 0.0});
  }
}

}  // namespace

void sampleFrame(const HalvexApi &api, uint64_t number, double time,
                 const std::vector<uint32_t> &devices, Frame &frame) {
  frame.controllers.clear();
  frame.trackers.clear();
  frame.lost.clear();
  frame.devices.clear();
  frame.presses.clear();
  frame.number = number;
  frame.time = time;
  frame.connected = api.IsOpenVRConnected();
  frame.left = api.GetLeftControllerIndex();
  frame.right = api.GetRightControllerIndex();
  if (frame.left < kSlotCount) {
    frame.controllers.push_back(ControllerSample{true, {frame.left, poseOf(api, frame.left)}});
  }
  if (frame.right < kSlotCount) {
    frame.controllers.push_back(ControllerSample{false, {frame.right, poseOf(api, frame.right)}});
  }

  frame.trackerCount = api.GetNumberOfGenericTrackers();
  const uint32_t listed = std::min(frame.trackerCount, kSlotCount);
  for (uint32_t n = 0; n < listed; ++n) {
    const uint32_t index = api.GetGenericTrackerIndex(static_cast<int32_t>(n));
    // 0 is the headset: the answer when the list shrank between the two calls.
    if (index == 0) continue;
    frame.trackers.push_back(TrackerSample{n, DeviceSample{index, poseOf(api, index)}});
  }
  frame.highest = api.GetCurrentHighestGenericTrackerIndex();

  for (uint32_t index : devices) frame.devices.push_back(DeviceSample{index, poseOf(api, index)});
  takePresses(api, frame.presses);
}

}  // namespace monitor
