#include <bench_support/simulated_runtime_environment.h>

#include <bench_support/halvex_library.h>

#include <simvr/control.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace halvex_bench {

SimulatedRuntimeEnvironment::SimulatedRuntimeEnvironment() {
  std::string error;
  if (!loader_.pointLoaderAt(HALVEX_SIM_RUNTIME_DIR, "halvex-bench", error)) {
    std::fprintf(stderr, "halvex bench: %s\n", error.c_str());
    std::exit(2);
  }
  loader_.set("XDG_CONFIG_HOME", loader_.scratchDirectory());
}

SimulatedRuntimeEnvironment::~SimulatedRuntimeEnvironment() = default;

namespace {

void connectOrExit() {
  const int32_t error = halvex().InitOpenVRConnection();
  if (error != 0 || !halvex().IsOpenVRConnected()) {
    std::fprintf(stderr, "halvex bench: InitOpenVRConnection on the simulated runtime gave %d\n",
                 error);
    std::exit(2);
  }
}

}  // namespace

void SimulatedRuntimeEnvironment::connectHalvex() {
  simvr::reset();
  connectOrExit();
}

void SimulatedRuntimeEnvironment::connectHalvexToTheBuiltInScene() { connectHalvexToScene(""); }

void SimulatedRuntimeEnvironment::connectHalvexToScene(const std::string &path) {
  loader_.set("HALVEX_SIM_SCENE", path);
  simvr::releaseScriptControl();
  connectOrExit();
}

}  // namespace halvex_bench
