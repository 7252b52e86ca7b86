#include "scene_engine.h"

#include "motion.h"

#include <algorithm>
#include <cmath>

namespace simvr::scene {

SceneEngine::SceneEngine(Scene scene)
    : scene_(std::move(scene)), nextOccurrence_(scene_.events.size(), 0) {}

// The parser lets events name only devices of the scene.
const Device &SceneEngine::deviceAt(uint32_t index) const {
  return *std::find_if(scene_.devices.begin(), scene_.devices.end(),
                       [index](const Device &d) { return d.index == index; });
}

vr::TrackedDevicePose_t SceneEngine::poseOf(const Device &device, double seconds) const {
  vr::TrackedDevicePose_t pose{};
  pose.mDeviceToAbsoluteTracking = toMatrix(poseAt(device.motion, seconds));
  pose.eTrackingResult = vr::TrackingResult_Running_OK;
  pose.bPoseIsValid = poseValidAt(device.poseLost, seconds);
  pose.bDeviceIsConnected = true;
  return pose;
}

Frame SceneEngine::frameAt(double seconds) const {
  Frame frame;
  for (const Device &device : scene_.devices) {
    const vr::TrackedDevicePose_t pose = poseOf(device, seconds);
    Slot &slot = frame.slots[device.index];
    slot.deviceClass = device.deviceClass;
    slot.pose = pose.mDeviceToAbsoluteTracking;
    slot.poseIsValid = pose.bPoseIsValid;
    slot.connected = true;
    if (device.role == vr::TrackedControllerRole_LeftHand) frame.leftHand = device.index;
    if (device.role == vr::TrackedControllerRole_RightHand) frame.rightHand = device.index;
  }
  return frame;
}

std::vector<DueEvent> SceneEngine::takeDueEvents(double seconds) {
  std::vector<DueEvent> due;
  for (size_t i = 0; i < scene_.events.size(); ++i) {
    const Event &e = scene_.events[i];
    if (seconds < e.time) continue;
    // Occurrences 0..last are due by now.
    uint64_t last = 0;
    if (e.every > 0.0) last = static_cast<uint64_t>(std::floor((seconds - e.time) / e.every));
    uint64_t &next = nextOccurrence_[i];
    if (next > last) continue;
    if (last - next + 1 > kMaxCatchUp) next = last + 1 - kMaxCatchUp;
    for (; next <= last; ++next) {
      const double time = e.time + static_cast<double>(next) * e.every;
      DueEvent d{};
      d.time = time;
      d.event.eventType = static_cast<uint32_t>(e.type);
      d.event.trackedDeviceIndex = e.device;
      d.event.eventAgeSeconds = static_cast<float>(seconds - time);
      d.event.data.controller.button = static_cast<uint32_t>(e.button);
      d.pose = poseOf(deviceAt(e.device), time);
      due.push_back(d);
    }
  }
  std::stable_sort(due.begin(), due.end(),
                   [](const DueEvent &a, const DueEvent &b) { return a.time < b.time; });
  return due;
}

}  // namespace simvr::scene
