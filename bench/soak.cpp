// Ten million mixed calls over every query export (trigger arrays freed as a
// host frees them), with resident memory read before and after: first on a
// scripted room, then on the built-in scene as a host meets it (the runtime
// moving its devices and queueing its events, its call log at its default).
// Fails when memory grew beyond a small tolerance or an answer left the scene.
// Usage: halvex_soak [calls]
#include <bench_support/bench_scene.h>
#include <bench_support/halvex_library.h>
#include <bench_support/simulated_runtime_environment.h>

#include <simvr/control.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

using halvex_bench::halvex;

constexpr unsigned long long kDefaultCalls = 10000000ULL;
constexpr unsigned long long kWarmUpCalls = 100000ULL;
// Room for allocator bookkeeping and page-granular noise; a leak of one
// trigger array per capture call alone would be tens of megabytes.
constexpr long kToleranceKiB = 512;
constexpr int kExports = 15;
constexpr int32_t kQueried = static_cast<int32_t>(halvex_bench::kFirstTrackerSlot);

long residentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  std::fprintf(stderr, "halvex_soak: /proc/self/status has no VmRSS line\n");
  std::exit(2);
}

unsigned long long parseCalls(int argc, char **argv) {
  if (argc < 2) return kDefaultCalls;
  char *end = nullptr;
  const unsigned long long calls = std::strtoull(argv[1], &end, 10);
  if (argc > 2 || *argv[1] == '\0' || *end != '\0' || calls == 0) {
    std::fprintf(stderr, "usage: halvex_soak [calls]   (a positive number, default %llu)\n",
                 kDefaultCalls);
    std::exit(2);
  }
  return calls;
}

// One call of export `which` in the built-in scene (simvr/examples/default.json);
// false when its answer does not fit it.
bool callOneInTheBuiltInScene(int which) {
  const auto &api = halvex();
  constexpr int32_t kRightController = 4;
  switch (which) {
    case 0:
    case 1:
    case 2:
      return std::isfinite(api.GetTrackedObjectXPosition(kRightController)) &&
             api.GetTrackedObjectYPosition(kRightController) > 0.5 &&
             std::isfinite(api.GetTrackedObjectZPosition(kRightController));
    case 3:
    case 4:
    case 5:
    case 6:
      return api.GetTrackedObjectQuaternionW(kRightController) > 0.0 &&
             std::isfinite(api.GetTrackedObjectQuaternionX(kRightController));
    case 7:
      return api.GetTrackedObjectPose(kRightController)[7] > 0.5;
    case 8:
      return api.GetLeftControllerIndex() == 3;
    case 9:
      return api.GetRightControllerIndex() == 4;
    case 10: {
      const uint32_t count = api.GetNumberOfGenericTrackers();
      return count == 2 || count == 3;  // tracker 7 loses its pose now and then
    }
    case 11:
      return api.GetGenericTrackerIndex(0) == 5;
    case 12: {
      const uint32_t highest = api.GetCurrentHighestGenericTrackerIndex();
      return highest == 6 || highest == 7;
    }
    case 13:
      return api.IsOpenVRConnected();
    default: {
      double *position = api.GetControllerPositionAtTriggerPress();
      const bool sane = position != nullptr && std::isfinite(position[0]);
      std::free(position);
      return sane;
    }
  }
}

// One call of export `which`; false when its answer does not fit the scene.
bool callOne(int which) {
  const auto &api = halvex();
  switch (which) {
    case 0:
      return api.GetTrackedObjectXPosition(kQueried) != 0.0;
    case 1:
      return api.GetTrackedObjectYPosition(kQueried) > 0.0;
    case 2:
      return api.GetTrackedObjectZPosition(kQueried) != 0.0;
    case 3:
      return api.GetTrackedObjectQuaternionW(kQueried) > 0.0;
    case 4:
      return api.GetTrackedObjectQuaternionX(kQueried) != 0.0;
    case 5:
      return api.GetTrackedObjectQuaternionY(kQueried) != 0.0;
    case 6:
      return api.GetTrackedObjectQuaternionZ(kQueried) != 0.0;
    case 7:
      return api.GetTrackedObjectPose(kQueried)[7] > 0.0;
    case 8:
      return api.GetLeftControllerIndex() == halvex_bench::kLeftControllerSlot;
    case 9:
      return api.GetRightControllerIndex() == halvex_bench::kRightControllerSlot;
    case 10:
      return api.GetNumberOfGenericTrackers() == halvex_bench::kDefaultTrackers;
    case 11:
      return api.GetGenericTrackerIndex(1) == halvex_bench::kFirstTrackerSlot + 1;
    case 12:
      return api.GetCurrentHighestGenericTrackerIndex() ==
             halvex_bench::kFirstTrackerSlot + halvex_bench::kDefaultTrackers - 1;
    case 13:
      return api.IsOpenVRConnected();
    default: {
      double *position = api.GetControllerPositionAtTriggerPress();
      const bool sane = position != nullptr;
      std::free(position);
      return sane;
    }
  }
}

// Every second capture finds a press waiting, so both paths keep running.
bool runScripted(unsigned long long calls) {
  for (unsigned long long i = 0; i < calls; ++i) {
    const int which = static_cast<int>(i % kExports);
    if (i % (2 * kExports) == 0) halvex_bench::queueTriggerPresses(1);
    if (!callOne(which)) {
      std::fprintf(stderr, "halvex_soak: call %llu (export %d) answered outside the scene\n", i,
                   which);
      return false;
    }
  }
  return true;
}

bool runInTheBuiltInScene(unsigned long long calls) {
  for (unsigned long long i = 0; i < calls; ++i) {
    const int which = static_cast<int>(i % kExports);
    if (!callOneInTheBuiltInScene(which)) {
      std::fprintf(stderr,
                   "halvex_soak: call %llu (export %d) answered outside the built-in scene\n", i,
                   which);
      return false;
    }
  }
  return true;
}

// Runs `calls` after a warm-up and reports; false when memory grew too much.
bool soak(const char *name, bool (*run)(unsigned long long), unsigned long long calls) {
  // Let the allocator and the loader settle before the first reading.
  if (!run(kWarmUpCalls)) return false;
  const long before = residentKiB();
  const auto start = std::chrono::steady_clock::now();
  if (!run(calls)) return false;
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  const long after = residentKiB();

  std::printf("soak, %s: %llu mixed calls over %d query exports in %.1f s (%.0f ns/call)\n", name,
              calls, kExports, took.count(), 1e9 * took.count() / static_cast<double>(calls));
  std::printf(
      "soak, %s: VmRSS before %ld KiB, after %ld KiB, growth %+ld KiB (tolerance %ld KiB)\n", name,
      before, after, after - before, kToleranceKiB);
  std::printf("soak, %s: events left queued %zu, calls logged %zu\n", name, simvr::pendingEvents(),
              simvr::calls().size());
  if (after - before > kToleranceKiB) {
    std::fprintf(stderr, "soak, %s: FAILED, resident memory grew by %ld KiB\n", name,
                 after - before);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  const unsigned long long calls = parseCalls(argc, argv);
  halvex_bench::SimulatedRuntimeEnvironment environment;
  environment.connectHalvex();
  halvex_bench::stageScene(halvex_bench::kDefaultTrackers);
  if (!soak("scripted room", runScripted, calls)) return 1;

  environment.connectHalvexToTheBuiltInScene();
  if (!soak("built-in scene", runInTheBuiltInScene, calls)) return 1;
  std::printf("soak: passed\n");
  return 0;
}
