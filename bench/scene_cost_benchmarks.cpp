// What the simulated runtime's scenes cost a host, each figure beside its
// baseline in the same run (scene_ratio_table.py prints the ratios):
//   Scene/position_query/built_in_room    against .../minimal_static (and
//     the room's devices held static: what moving costs on top)
//   Scene/connect/keyframes_63_devices    against .../keyframes_1_device
//   Scene/position_query/lost_5000        against .../no_lost (63 trackers)
//   Scene/highest_tracker/lost_5000       against .../no_lost
//   Scene/parse/<shape>_16MiB against flat_16MiB (a valid scene of that size)
// Heap figures (counters heap_peak_MiB, heap_held_MiB) count every operator
// new and delete of the process (heap_meter.h).
#include <bench_support/halvex_library.h>
#include <bench_support/simulated_runtime_environment.h>

#include "heap_meter.h"
#include "scene_cost_scenes.h"

#include <simvr_scene/scene_parser.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace halvex_bench {
namespace {

SimulatedRuntimeEnvironment *environment = nullptr;
SceneFiles files;

constexpr double kMiB = 1024.0 * 1024.0;
// A tracker in the built-in room, the minimal scene and the tracker scenes.
constexpr int32_t kQueriedTracker = 5;

void positionQuery(benchmark::State &state, const std::string *scene) {
  environment->connectHalvexToScene(*scene);
  const auto fn = halvex().GetTrackedObjectXPosition;
  for (auto _ : state) benchmark::DoNotOptimize(fn(kQueriedTracker));
}

void highestTracker(benchmark::State &state, const std::string *scene) {
  environment->connectHalvexToScene(*scene);
  const auto fn = halvex().GetCurrentHighestGenericTrackerIndex;
  for (auto _ : state) benchmark::DoNotOptimize(fn());
}

// Each iteration connects to the scene anew (the runtime reads the scene and
// its keyframe file), after an untimed connection to an empty scene that
// lets the previous one go.
void connect(benchmark::State &state, const std::string *scene) {
  environment->connectHalvexToScene(*scene);
  const auto init = halvex().InitOpenVRConnection;
  double peak = 0.0, held = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    setenv("HALVEX_SIM_SCENE", files.empty.c_str(), 1);
    init();
    setenv("HALVEX_SIM_SCENE", scene->c_str(), 1);
    const size_t before = heap_meter::liveBytes();
    heap_meter::restartPeak();
    state.ResumeTiming();
    benchmark::DoNotOptimize(init());
    state.PauseTiming();
    peak += static_cast<double>(heap_meter::peakBytes() - before) / kMiB;
    held += static_cast<double>(heap_meter::liveBytes() - before) / kMiB;
    state.ResumeTiming();
  }
  state.counters["heap_peak_MiB"] = benchmark::Counter(peak, benchmark::Counter::kAvgIterations);
  state.counters["heap_held_MiB"] = benchmark::Counter(held, benchmark::Counter::kAvgIterations);
}

void parse(benchmark::State &state, std::string (*make)()) {
  const std::string text = make();
  double peak = 0.0;
  bool accepted = false;
  for (auto _ : state) {
    const size_t before = heap_meter::liveBytes();
    heap_meter::restartPeak();
    const simvr::scene::ParseResult result =
        simvr::scene::parseScene(text, "bench.json", "", simvr::scene::PieceReader{});
    accepted = result.scene.has_value();
    benchmark::DoNotOptimize(result);
    peak += static_cast<double>(heap_meter::peakBytes() - before) / kMiB;
  }
  state.counters["heap_peak_MiB"] = benchmark::Counter(peak, benchmark::Counter::kAvgIterations);
  state.SetLabel(accepted ? "accepted" : "refused");
}

void registerAll() {
  benchmark::RegisterBenchmark("Scene/position_query/minimal_static", positionQuery,
                               &files.minimalStatic);
  static const std::string builtIn;
  benchmark::RegisterBenchmark("Scene/position_query/built_in_room", positionQuery, &builtIn);
  benchmark::RegisterBenchmark("Scene/position_query/built_in_room_held_static", positionQuery,
                               &files.roomHeldStatic);

  for (const auto &[name, scene] : {std::pair{"keyframes_1_device", &files.keyframesOne},
                                    std::pair{"keyframes_63_devices", &files.keyframesMany}}) {
    benchmark::RegisterBenchmark((std::string("Scene/connect/") + name).c_str(), connect, scene)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
  }

  for (const auto &[name, scene] :
       {std::pair{"no_lost", &files.trackers}, std::pair{"lost_5000", &files.trackersLost}}) {
    benchmark::RegisterBenchmark((std::string("Scene/position_query/") + name).c_str(),
                                 positionQuery, scene);
    benchmark::RegisterBenchmark((std::string("Scene/highest_tracker/") + name).c_str(),
                                 highestTracker, scene)
        ->Unit(benchmark::kMicrosecond);
  }

  for (const auto &[name, make] : {std::pair{"flat_16MiB", &flatSceneText},
                                   std::pair{"nested_arrays_16MiB", &nestedArraysText},
                                   std::pair{"nested_objects_16MiB", &nestedObjectsText},
                                   std::pair{"number_array_16MiB", &numberArrayText},
                                   std::pair{"empty_objects_16MiB", &emptyObjectsText},
                                   std::pair{"long_string_16MiB", &longStringText}}) {
    benchmark::RegisterBenchmark((std::string("Scene/parse/") + name).c_str(), parse, make)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
}

}  // namespace
}  // namespace halvex_bench

int main(int argc, char **argv) {
  // Before anything can reach the loader.
  halvex_bench::SimulatedRuntimeEnvironment environment;
  environment.connectHalvex();
  halvex_bench::environment = &environment;
  halvex_bench::files = halvex_bench::writeSceneFiles(environment.scratchDirectory());

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  halvex_bench::registerAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
