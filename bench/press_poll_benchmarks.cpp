// The monitor's event polling: one frame's budget of trigger-press calls
// (press_budget.h) at 90 Hz and 1000 Hz, with the queue empty as it is
// between a runtime's events. The calls cost what they cost however few
// events wait: an empty queue answers as another event does.
#include <bench_support/bench_scene.h>
#include <bench_support/halvex_library.h>

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "sampling/press_budget.h"

namespace halvex_bench {
namespace {

void framePolls(benchmark::State &state) {
  stageScene(kDefaultTrackers);
  const auto fn = halvex().GetControllerPositionAtTriggerPress;
  const uint32_t polls = monitor::pollsPerFrame(static_cast<double>(state.range(0)));
  for (auto _ : state) {
    for (uint32_t i = 0; i < polls; ++i) {
      double *position = fn();
      benchmark::DoNotOptimize(position[1]);
      std::free(position);
    }
  }
  state.counters["polls"] = polls;
}

BENCHMARK(framePolls)->Name("Monitor/FramePolls")->Arg(90)->Arg(1000);

}  // namespace
}  // namespace halvex_bench
