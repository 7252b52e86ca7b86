// Every export against its floor: the bare runtime operation it performs,
// called directly through the same loader on the same simulated runtime.
// Pairs are named Halvex/<export>[/variant] and Floor/<export>[/variant];
// Overhead/ time, one at a time, the steps an export adds to its floor.
#include <bench_support/simulated_runtime_environment.h>

#include <benchmark/benchmark.h>

int main(int argc, char **argv) {
  // Before anything can reach the loader.
  halvex_bench::SimulatedRuntimeEnvironment environment;
  environment.connectHalvex();

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
