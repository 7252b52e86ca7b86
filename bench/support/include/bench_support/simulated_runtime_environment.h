// Points the OpenVR loader at the simulated runtime, with config, log and
// path-registry locations in a scratch directory, and connects libHalvex.
#ifndef HALVEX_BENCH_SIMULATED_RUNTIME_ENVIRONMENT_H
#define HALVEX_BENCH_SIMULATED_RUNTIME_ENVIRONMENT_H

#include <hostkit/loader_environment.h>

#include <string>

namespace halvex_bench {

class SimulatedRuntimeEnvironment {
 public:
  // Sets VR_OVERRIDE, VR_CONFIG_PATH, VR_LOG_PATH (and keeps the loader away
  // from the user's own path registry), put back when this goes. Call first
  // in main, before anything can reach the loader. Exits with a message when
  // the scratch directory cannot be made.
  SimulatedRuntimeEnvironment();
  ~SimulatedRuntimeEnvironment();
  SimulatedRuntimeEnvironment(const SimulatedRuntimeEnvironment &) = delete;
  SimulatedRuntimeEnvironment &operator=(const SimulatedRuntimeEnvironment &) = delete;

  // An empty room under script control (the call log stays off), then
  // InitOpenVRConnection through the bound library. Exits with the error
  // when the connection is refused.
  void connectHalvex();

  // Connects again, now to the built-in scene as a host meets it: no script,
  // the runtime in charge of devices and events.
  void connectHalvexToTheBuiltInScene();

  // Connects again, to the scene file at `path` (empty: the built-in scene).
  void connectHalvexToScene(const std::string &path);

  // Where the benchmarks may write their scene files; removed at the end.
  const std::string &scratchDirectory() const { return loader_.scratchDirectory(); }

 private:
  hostkit::LoaderEnvironment loader_;
};

}  // namespace halvex_bench

#endif  // HALVEX_BENCH_SIMULATED_RUNTIME_ENVIRONMENT_H
