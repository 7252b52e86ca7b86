// Trigger capture. Floor: one PollNextEventWithPose; the three-double array
// (malloc here, free() by the host) is the export's own cost. Measured with
// an empty queue and with a trigger press waiting on every call.
#include <bench_support/bench_scene.h>
#include <bench_support/halvex_library.h>

#include <simvr/control.h>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace halvex_bench {
namespace {

// Refilled outside the timing, rarely enough that pausing costs nothing.
constexpr size_t kEventBatch = 1024;

// Counts down the presses still queued; one is taken on every iteration.
void refillWhenDrained(benchmark::State &state, size_t &waiting) {
  if (waiting == 0) {
    state.PauseTiming();
    queueTriggerPresses(kEventBatch);
    waiting = kEventBatch;
    state.ResumeTiming();
  }
  --waiting;
}

void triggerCapture(benchmark::State &state, bool queued) {
  stageScene(kDefaultTrackers);
  const auto fn = halvex().GetControllerPositionAtTriggerPress;
  size_t waiting = 0;
  for (auto _ : state) {
    if (queued) refillWhenDrained(state, waiting);
    double *position = fn();
    benchmark::DoNotOptimize(position[1]);
    std::free(position);
  }
  simvr::clearEvents();
}

void pollFloor(benchmark::State &state, bool queued) {
  stageScene(kDefaultTrackers);
  vr::IVRSystem *system = directSystem();
  vr::VREvent_t event{};
  vr::TrackedDevicePose_t pose{};
  size_t waiting = 0;
  for (auto _ : state) {
    if (queued) refillWhenDrained(state, waiting);
    benchmark::DoNotOptimize(
        system->PollNextEventWithPose(vr::TrackingUniverseStanding, &event, sizeof(event), &pose));
    benchmark::DoNotOptimize(pose.mDeviceToAbsoluteTracking.m[1][3]);
  }
  simvr::clearEvents();
}

BENCHMARK_CAPTURE(triggerCapture, empty_queue, false)
    ->Name("Halvex/GetControllerPositionAtTriggerPress/empty_queue");
BENCHMARK_CAPTURE(pollFloor, empty_queue, false)
    ->Name("Floor/GetControllerPositionAtTriggerPress/empty_queue");
BENCHMARK_CAPTURE(triggerCapture, queued_event, true)
    ->Name("Halvex/GetControllerPositionAtTriggerPress/queued_event");
BENCHMARK_CAPTURE(pollFloor, queued_event, true)
    ->Name("Floor/GetControllerPositionAtTriggerPress/queued_event");

}  // namespace
}  // namespace halvex_bench
