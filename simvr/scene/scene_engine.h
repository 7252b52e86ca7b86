// Turns a scene into what the runtime serves at a moment: every slot, the two
// roles, and the events that have come due since the last look.
#ifndef SIMVR_SCENE_SCENE_ENGINE_H
#define SIMVR_SCENE_SCENE_ENGINE_H

#include "scene.h"

#include <openvr.h>
#include <simvr/control.h>

#include <array>
#include <cstdint>
#include <vector>

namespace simvr::scene {

struct Frame {
  std::array<Slot, kSlotCount> slots{};
  vr::TrackedDeviceIndex_t leftHand = vr::k_unTrackedDeviceIndexInvalid;
  vr::TrackedDeviceIndex_t rightHand = vr::k_unTrackedDeviceIndexInvalid;
};

struct DueEvent {
  double time;  // when it was due
  vr::VREvent_t event;
  vr::TrackedDevicePose_t pose;  // the device's pose at `time`
};

class SceneEngine {
 public:
  // More occurrences of one repeating event than this, due at one look (a
  // client that polls rarely), and only the latest are queued.
  static constexpr uint64_t kMaxCatchUp = 256;

  explicit SceneEngine(Scene scene);

  const Scene &scene() const { return scene_; }

  Frame frameAt(double seconds) const;

  // Each occurrence due at or before `seconds` and not yet taken, oldest first.
  std::vector<DueEvent> takeDueEvents(double seconds);

 private:
  vr::TrackedDevicePose_t poseOf(const Device &device, double seconds) const;
  const Device &deviceAt(uint32_t index) const;

  Scene scene_;
  std::vector<uint64_t> nextOccurrence_;  // per event
};

}  // namespace simvr::scene

#endif  // SIMVR_SCENE_SCENE_ENGINE_H
