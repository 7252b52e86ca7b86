// The room the benchmarks and the soak query: an HMD in slot 0, the left and
// right controllers in slots 1 and 2 holding their roles, and k generic
// trackers with valid poses from slot 3 upward, each higher than the last.
// Every pose is tilted, so no quaternion component is trivially zero.
#ifndef HALVEX_BENCH_BENCH_SCENE_H
#define HALVEX_BENCH_BENCH_SCENE_H

#include <openvr.h>

#include <cstddef>
#include <cstdint>

namespace halvex_bench {

constexpr uint32_t kLeftControllerSlot = 1;
constexpr uint32_t kRightControllerSlot = 2;
constexpr uint32_t kFirstTrackerSlot = 3;
constexpr uint32_t kMaxTrackers = vr::k_unMaxTrackedDeviceCount - kFirstTrackerSlot;
constexpr uint32_t kDefaultTrackers = 4;

// Replaces every slot and role and empties the event queue; keeps the
// connection.
void stageScene(uint32_t trackers);

// Queues `count` trigger presses of the left controller, each with its pose.
void queueTriggerPresses(size_t count);

// The system interface of the loader's current connection, as a host that
// calls OpenVR directly would keep it; exits when there is none.
vr::IVRSystem *directSystem();

}  // namespace halvex_bench

#endif  // HALVEX_BENCH_BENCH_SCENE_H
