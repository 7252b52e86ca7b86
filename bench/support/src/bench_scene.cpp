#include <bench_support/bench_scene.h>

#include <simvr/control.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace halvex_bench {
namespace {

// A turn of 30 degrees about y after 20 about x, placed at (x, y, z).
vr::HmdMatrix34_t tiltedAt(float x, float y, float z) {
  const float a = 0.5235988f, b = 0.3490659f;
  const float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
  const float rotation[3][3] = {{ca, sa * sb, sa * cb}, {0.0f, cb, -sb}, {-sa, ca * sb, ca * cb}};
  return simvr::poseMatrix(rotation, x, y, z);
}

}  // namespace

void stageScene(uint32_t trackers) {
  for (uint32_t i = 0; i < simvr::kDeviceCount; ++i) simvr::setSlot(i, simvr::DeviceState{});
  simvr::setSlot(0, simvr::deviceSlot(vr::TrackedDeviceClass_HMD, tiltedAt(0.0f, 1.7f, 0.0f)));
  simvr::setSlot(kLeftControllerSlot, simvr::deviceSlot(vr::TrackedDeviceClass_Controller,
                                                        tiltedAt(-0.3f, 1.1f, -0.2f)));
  simvr::setSlot(kRightControllerSlot,
                 simvr::deviceSlot(vr::TrackedDeviceClass_Controller, tiltedAt(0.3f, 1.1f, -0.2f)));
  simvr::setRole(vr::TrackedControllerRole_LeftHand, kLeftControllerSlot);
  simvr::setRole(vr::TrackedControllerRole_RightHand, kRightControllerSlot);
  for (uint32_t t = 0; t < trackers && t < kMaxTrackers; ++t) {
    const float height = 0.1f + 0.02f * static_cast<float>(t);
    simvr::setSlot(kFirstTrackerSlot + t, simvr::deviceSlot(vr::TrackedDeviceClass_GenericTracker,
                                                            tiltedAt(0.5f, height, 0.5f)));
  }
  simvr::clearEvents();
}

void queueTriggerPresses(size_t count) {
  vr::VREvent_t event{};
  event.eventType = vr::VREvent_ButtonPress;
  event.trackedDeviceIndex = kLeftControllerSlot;
  event.data.controller.button = vr::k_EButton_SteamVR_Trigger;
  vr::TrackedDevicePose_t pose{};
  pose.mDeviceToAbsoluteTracking = tiltedAt(-0.3f, 1.1f, -0.2f);
  pose.bPoseIsValid = true;
  pose.bDeviceIsConnected = true;
  pose.eTrackingResult = vr::TrackingResult_Running_OK;
  for (size_t i = 0; i < count; ++i) simvr::pushEvent(event, pose);
}

vr::IVRSystem *directSystem() {
  vr::IVRSystem *system = vr::VRSystem();
  if (system == nullptr) {
    std::fprintf(stderr, "halvex bench: the loader has no connection to the simulated runtime\n");
    std::exit(2);
  }
  return system;
}

}  // namespace halvex_bench
