// The steps an export adds to its floor, timed one at a time, so the
// differences in the ratio table can be accounted for.
#include <bench_support/bench_scene.h>

#include <openvr.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace halvex_bench {
namespace {

// vr::VRSystem() with a warm cache: one VR_GetInitToken call into the loader
// and a compare, before every runtime call of an export.
void vrSystemLookup(benchmark::State &state) {
  directSystem();
  for (auto _ : state) benchmark::DoNotOptimize(vr::VRSystem());
}

void initTokenCall(benchmark::State &state) {
  for (auto _ : state) benchmark::DoNotOptimize(vr::VR_GetInitToken());
}

// The per-call heap scratch of a pose snapshot: 64 records, 5120 bytes.
void snapshotAllocation(benchmark::State &state) {
  for (auto _ : state) {
    std::unique_ptr<vr::TrackedDevicePose_t[]> poses(
        new vr::TrackedDevicePose_t[vr::k_unMaxTrackedDeviceCount]);
    benchmark::DoNotOptimize(poses.get());
    benchmark::ClobberMemory();
  }
}

// The trigger capture's three doubles, released as the host releases them.
void positionArrayAllocation(benchmark::State &state) {
  for (auto _ : state) {
    double *position = static_cast<double *>(std::malloc(3 * sizeof(double)));
    benchmark::DoNotOptimize(position);
    benchmark::ClobberMemory();
    std::free(position);
  }
}

// What InitOpenVRConnection asks before every attempt.
void runtimeInstalledCheck(benchmark::State &state) {
  for (auto _ : state) benchmark::DoNotOptimize(vr::VR_IsRuntimeInstalled());
}

void classCall(benchmark::State &state) {
  stageScene(kDefaultTrackers);
  vr::IVRSystem *system = directSystem();
  for (auto _ : state) benchmark::DoNotOptimize(system->GetTrackedDeviceClass(kFirstTrackerSlot));
}

BENCHMARK(vrSystemLookup)->Name("Overhead/vr::VRSystem()");
BENCHMARK(initTokenCall)->Name("Overhead/VR_GetInitToken");
BENCHMARK(snapshotAllocation)->Name("Overhead/snapshot_new_delete_64_records");
BENCHMARK(positionArrayAllocation)->Name("Overhead/trigger_array_malloc_free");
BENCHMARK(runtimeInstalledCheck)->Name("Overhead/VR_IsRuntimeInstalled");
BENCHMARK(classCall)->Name("Overhead/GetTrackedDeviceClass");

}  // namespace
}  // namespace halvex_bench
