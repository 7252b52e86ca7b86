// Controller roles and generic trackers. Floors: one role call; one pose call
// and 64 class calls (count, n-th); 64 class calls and one pose call per
// tracker (highest, k trackers).
#include <bench_support/bench_scene.h>
#include <bench_support/halvex_library.h>

#include <benchmark/benchmark.h>

namespace halvex_bench {
namespace {

constexpr uint32_t kSlots = vr::k_unMaxTrackedDeviceCount;

using RoleQuery = decltype(&HalvexExports::GetLeftControllerIndex);

void roleQuery(benchmark::State &state, RoleQuery query) {
  stageScene(kDefaultTrackers);
  const auto fn = halvex().*query;
  for (auto _ : state) benchmark::DoNotOptimize(fn());
}

void roleCallFloor(benchmark::State &state, vr::ETrackedControllerRole role) {
  stageScene(kDefaultTrackers);
  vr::IVRSystem *system = directSystem();
  for (auto _ : state)
    benchmark::DoNotOptimize(system->GetTrackedDeviceIndexForControllerRole(role));
}

BENCHMARK_CAPTURE(roleQuery, left, &HalvexExports::GetLeftControllerIndex)
    ->Name("Halvex/GetLeftControllerIndex");
BENCHMARK_CAPTURE(roleCallFloor, left, vr::TrackedControllerRole_LeftHand)
    ->Name("Floor/GetLeftControllerIndex");
BENCHMARK_CAPTURE(roleQuery, right, &HalvexExports::GetRightControllerIndex)
    ->Name("Halvex/GetRightControllerIndex");
BENCHMARK_CAPTURE(roleCallFloor, right, vr::TrackedControllerRole_RightHand)
    ->Name("Floor/GetRightControllerIndex");

void trackerCount(benchmark::State &state) {
  stageScene(kDefaultTrackers);
  const auto fn = halvex().GetNumberOfGenericTrackers;
  for (auto _ : state) benchmark::DoNotOptimize(fn());
}

void nthTracker(benchmark::State &state) {
  stageScene(kDefaultTrackers);
  const auto fn = halvex().GetGenericTrackerIndex;
  // One past the last: the scan stops at the n-th tracker, so only a missing
  // one makes it visit all 64 slots, as the floor does.
  for (auto _ : state) benchmark::DoNotOptimize(fn(kDefaultTrackers));
}

void snapshotAndClassesFloor(benchmark::State &state) {
  stageScene(kDefaultTrackers);
  vr::IVRSystem *system = directSystem();
  vr::TrackedDevicePose_t poses[kSlots];
  for (auto _ : state) {
    system->GetDeviceToAbsoluteTrackingPose(vr::TrackingUniverseStanding, 0.0f, poses, kSlots);
    uint32_t count = 0;
    for (uint32_t i = 0; i < kSlots; ++i) {
      if (system->GetTrackedDeviceClass(i) == vr::TrackedDeviceClass_GenericTracker &&
          poses[i].bPoseIsValid) {
        ++count;
      }
    }
    benchmark::DoNotOptimize(count);
  }
}

BENCHMARK(trackerCount)->Name("Halvex/GetNumberOfGenericTrackers");
BENCHMARK(snapshotAndClassesFloor)->Name("Floor/GetNumberOfGenericTrackers");
BENCHMARK(nthTracker)->Name("Halvex/GetGenericTrackerIndex/full_scan");
BENCHMARK(snapshotAndClassesFloor)->Name("Floor/GetGenericTrackerIndex/full_scan");

void highestTracker(benchmark::State &state) {
  stageScene(static_cast<uint32_t>(state.range(0)));
  const auto fn = halvex().GetCurrentHighestGenericTrackerIndex;
  for (auto _ : state) benchmark::DoNotOptimize(fn());
}

void classesAndPosePerTrackerFloor(benchmark::State &state) {
  stageScene(static_cast<uint32_t>(state.range(0)));
  vr::IVRSystem *system = directSystem();
  vr::TrackedDevicePose_t poses[kSlots];
  for (auto _ : state) {
    float bestY = 0.0f;
    uint32_t best = 0;
    for (uint32_t i = 0; i < kSlots; ++i) {
      if (system->GetTrackedDeviceClass(i) != vr::TrackedDeviceClass_GenericTracker) continue;
      system->GetDeviceToAbsoluteTrackingPose(vr::TrackingUniverseStanding, 0.0f, poses, kSlots);
      const float y = poses[i].mDeviceToAbsoluteTracking.m[1][3];
      if (y > bestY) {
        bestY = y;
        best = i;
      }
    }
    benchmark::DoNotOptimize(best);
  }
}

// k trackers; 61 fills every slot the HMD and the two controllers leave.
void trackerCounts(benchmark::internal::Benchmark *benchmark) {
  benchmark->ArgName("k");
  for (int k : {0, 1, 4, 16, static_cast<int>(kMaxTrackers)}) benchmark->Arg(k);
}

BENCHMARK(highestTracker)
    ->Name("Halvex/GetCurrentHighestGenericTrackerIndex")
    ->Apply(trackerCounts);
BENCHMARK(classesAndPosePerTrackerFloor)
    ->Name("Floor/GetCurrentHighestGenericTrackerIndex")
    ->Apply(trackerCounts);

}  // namespace
}  // namespace halvex_bench
