#include "sampling/frame_sampler.h"

#include <algorithm>
#include <cstdlib>

#include "sampling/press_budget.h"

namespace monitor {
namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;  // no device holds the hand

Pose poseOf(const HalvexApi &api, uint32_t index) {
  const int32_t slot = static_cast<int32_t>(index);
  return Pose{api.GetTrackedObjectXPosition(slot),   api.GetTrackedObjectYPosition(slot),
              api.GetTrackedObjectZPosition(slot),   api.GetTrackedObjectQuaternionW(slot),
              api.GetTrackedObjectQuaternionX(slot), api.GetTrackedObjectQuaternionY(slot),
              api.GetTrackedObjectQuaternionZ(slot)};
}

}  // namespace

FrameSampler::FrameSampler(std::vector<uint32_t> devices, std::optional<DeviceSet> only,
                           double rate)
    : devices_(std::move(devices)), only_(only), polls_(pollsPerFrame(rate)) {
  // A library that never reached the loader leaves only the trackers' validity known.
  std::string unreachable;
  identity_ = RuntimeIdentity::attach(unreachable);
}

void FrameSampler::takePresses(const HalvexApi &api, Frame &frame) const {
  // The library's answer says where, not which device: with --devices, a
  // press is kept only while a device named holds a hand.
  const bool kept = !only_ || !frame.controllers.empty();
  for (uint32_t i = 0; i < polls_; ++i) {
    double *position = api.GetControllerPositionAtTriggerPress();
    if (position == nullptr) continue;  // never from libHalvex; tolerated from others
    const double x = position[0], y = position[1], z = position[2];
    std::free(position);
    // NaN counts as an answer too: it compares unequal to zero.
    if (kept && (x != 0.0 || y != 0.0 || z != 0.0)) {
      frame.presses.push_back(Pose{x, y, z, 0.0, 0.0, 0.0, 0.0});
    }
  }
}

void FrameSampler::sample(const HalvexApi &api, uint64_t number, double time, Frame &frame) const {
  frame.controllers.clear();
  frame.trackers.clear();
  frame.lost.clear();
  frame.invalid.reset();
  frame.devices.clear();
  frame.presses.clear();
  frame.slots.clear();
  frame.hasSlots = identity_.has_value();
  frame.number = number;
  frame.time = time;
  frame.connected = api.IsOpenVRConnected();
  frame.left = api.GetLeftControllerIndex();
  frame.right = api.GetRightControllerIndex();
  // A hand held by a device not named reads as held by none.
  if (!wanted(frame.left)) frame.left = kNone;
  if (!wanted(frame.right)) frame.right = kNone;
  if (frame.left < kSlotCount) {
    frame.controllers.push_back(ControllerSample{true, {frame.left, poseOf(api, frame.left)}});
  }
  if (frame.right < kSlotCount) {
    frame.controllers.push_back(ControllerSample{false, {frame.right, poseOf(api, frame.right)}});
  }

  frame.trackerCount = api.GetNumberOfGenericTrackers();
  const uint32_t listed = std::min(frame.trackerCount, kSlotCount);
  DeviceSet trackers;
  for (uint32_t n = 0; n < listed; ++n) {
    const uint32_t index = api.GetGenericTrackerIndex(static_cast<int32_t>(n));
    // 0 is the headset: the answer when the list shrank between the two calls.
    if (index == 0 || !wanted(index)) continue;
    if (index < kSlotCount) trackers.set(index);
    frame.trackers.push_back(TrackerSample{n, DeviceSample{index, poseOf(api, index)}});
  }
  frame.highest = api.GetCurrentHighestGenericTrackerIndex();
  if (only_) {
    // Of the trackers named only.
    frame.trackerCount = static_cast<uint32_t>(frame.trackers.size());
    if (!wanted(frame.highest)) frame.highest = 0;
  }

  for (uint32_t index : devices_) frame.devices.push_back(DeviceSample{index, poseOf(api, index)});

  // The library lists trackers of valid pose only; of the hands and --device
  // slots the runtime is asked, once for all 64 slots. The same snapshot
  // gives every slot with a device its matrix as the library reads it.
  if (identity_) {
    vr::TrackedDevicePose_t poses[kSlotCount];
    identity_->poses(poses);
    auto note = [&](uint32_t index) {
      if (index < kSlotCount && !trackers.test(index) && !poses[index].bPoseIsValid) {
        frame.invalid.set(index);
      }
    };
    for (const ControllerSample &controller : frame.controllers) note(controller.device.index);
    for (const DeviceSample &device : frame.devices) note(device.index);
    for (uint32_t index = 0; index < kSlotCount; ++index) {
      if (!wanted(index) || !identity_->connected(index)) continue;
      frame.slots.push_back(room_stream::SlotPose{index, poses[index].mDeviceToAbsoluteTracking,
                                                  poses[index].bPoseIsValid});
    }
  }
  takePresses(api, frame);
}

}  // namespace monitor
