// InitOpenVRConnection against vr::VR_Init; IsOpenVRConnected, which asks the
// runtime nothing, against an empty call through a function pointer.
#include <bench_support/halvex_library.h>

#include <openvr.h>

#include <benchmark/benchmark.h>

namespace halvex_bench {
namespace {

// Every attempt is a whole new connection, as the export makes it; the
// simulated runtime accepts each.
void initConnection(benchmark::State &state) {
  const auto fn = halvex().InitOpenVRConnection;
  for (auto _ : state) benchmark::DoNotOptimize(fn());
}

void vrInitFloor(benchmark::State &state) {
  for (auto _ : state) {
    vr::EVRInitError error = vr::VRInitError_None;
    benchmark::DoNotOptimize(vr::VR_Init(&error, vr::VRApplication_Background));
    benchmark::DoNotOptimize(error);
  }
}

BENCHMARK(initConnection)->Name("Halvex/InitOpenVRConnection");
BENCHMARK(vrInitFloor)->Name("Floor/InitOpenVRConnection");

[[gnu::noinline]] bool answerTrue() {
  benchmark::ClobberMemory();
  return true;
}

void connectedQuery(benchmark::State &state) {
  const auto fn = halvex().IsOpenVRConnected;
  for (auto _ : state) benchmark::DoNotOptimize(fn());
}

void emptyCallFloor(benchmark::State &state) {
  bool (*volatile fn)() = answerTrue;
  for (auto _ : state) benchmark::DoNotOptimize(fn());
}

BENCHMARK(connectedQuery)->Name("Halvex/IsOpenVRConnected");
BENCHMARK(emptyCallFloor)->Name("Floor/IsOpenVRConnected");

}  // namespace
}  // namespace halvex_bench
