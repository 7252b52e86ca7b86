// Position, quaternion and pose-matrix queries. Floor: one
// GetDeviceToAbsoluteTrackingPose of 64 records on a kept interface pointer.
#include <bench_support/bench_scene.h>
#include <bench_support/halvex_library.h>

#include <benchmark/benchmark.h>

namespace halvex_bench {
namespace {

constexpr int32_t kQueriedSlot = kFirstTrackerSlot;

using ComponentQuery = decltype(&HalvexExports::GetTrackedObjectXPosition);

void componentQuery(benchmark::State &state, ComponentQuery query) {
  stageScene(kDefaultTrackers);
  const auto fn = halvex().*query;
  for (auto _ : state) benchmark::DoNotOptimize(fn(kQueriedSlot));
}

void poseMatrixQuery(benchmark::State &state) {
  stageScene(kDefaultTrackers);
  const auto fn = halvex().GetTrackedObjectPose;
  for (auto _ : state) {
    double *matrix = fn(kQueriedSlot);
    benchmark::DoNotOptimize(matrix[7]);
  }
}

void poseCallFloor(benchmark::State &state) {
  stageScene(kDefaultTrackers);
  vr::IVRSystem *system = directSystem();
  vr::TrackedDevicePose_t poses[vr::k_unMaxTrackedDeviceCount];
  for (auto _ : state) {
    system->GetDeviceToAbsoluteTrackingPose(vr::TrackingUniverseStanding, 0.0f, poses,
                                            vr::k_unMaxTrackedDeviceCount);
    benchmark::DoNotOptimize(poses[kQueriedSlot].mDeviceToAbsoluteTracking.m[1][3]);
  }
}

#define HALVEX_COMPONENT_PAIR(name)                                                     \
  BENCHMARK_CAPTURE(componentQuery, name, &HalvexExports::name)->Name("Halvex/" #name); \
  BENCHMARK(poseCallFloor)->Name("Floor/" #name)

HALVEX_COMPONENT_PAIR(GetTrackedObjectXPosition);
HALVEX_COMPONENT_PAIR(GetTrackedObjectYPosition);
HALVEX_COMPONENT_PAIR(GetTrackedObjectZPosition);
HALVEX_COMPONENT_PAIR(GetTrackedObjectQuaternionW);
HALVEX_COMPONENT_PAIR(GetTrackedObjectQuaternionX);
HALVEX_COMPONENT_PAIR(GetTrackedObjectQuaternionY);
HALVEX_COMPONENT_PAIR(GetTrackedObjectQuaternionZ);

#undef HALVEX_COMPONENT_PAIR

BENCHMARK(poseMatrixQuery)->Name("Halvex/GetTrackedObjectPose");
BENCHMARK(poseCallFloor)->Name("Floor/GetTrackedObjectPose");

}  // namespace
}  // namespace halvex_bench
