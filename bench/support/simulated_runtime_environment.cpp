#include "support/simulated_runtime_environment.h"

#include "support/halvex_library.h"

#include <simvr/control.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace halvex_bench {

SimulatedRuntimeEnvironment::SimulatedRuntimeEnvironment() {
  char scratch[] = "/tmp/halvex-bench-XXXXXX";
  if (mkdtemp(scratch) == nullptr) {
    std::perror("halvex bench: cannot make a scratch directory in /tmp");
    std::exit(2);
  }
  scratchDir_ = scratch;
  std::error_code error;
  std::filesystem::create_directories(scratchDir_ + "/config", error);
  std::filesystem::create_directories(scratchDir_ + "/log", error);
  if (error) {
    std::fprintf(stderr, "halvex bench: cannot populate %s: %s\n", scratch, error.message().c_str());
    std::exit(2);
  }
  setenv("VR_OVERRIDE", HALVEX_SIM_RUNTIME_DIR, 1);
  setenv("VR_CONFIG_PATH", (scratchDir_ + "/config").c_str(), 1);
  setenv("VR_LOG_PATH", (scratchDir_ + "/log").c_str(), 1);
  setenv("VR_PATHREG_OVERRIDE", (scratchDir_ + "/no-path-registry.vrpath").c_str(), 1);
  setenv("XDG_CONFIG_HOME", scratchDir_.c_str(), 1);
}

SimulatedRuntimeEnvironment::~SimulatedRuntimeEnvironment() {
  std::error_code ignored;
  std::filesystem::remove_all(scratchDir_, ignored);
}

void SimulatedRuntimeEnvironment::connectHalvex() {
  simvr::reset();
  simvr::setCallLogging(false);
  const int32_t error = halvex().InitOpenVRConnection();
  if (error != 0 || !halvex().IsOpenVRConnected()) {
    std::fprintf(stderr, "halvex bench: InitOpenVRConnection on the simulated runtime gave %d\n",
                 error);
    std::exit(2);
  }
}

}  // namespace halvex_bench
