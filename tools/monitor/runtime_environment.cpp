#include "runtime_environment.h"

#include <filesystem>
#include <system_error>

namespace monitor {
namespace {

// Where the loader finds the runtime module inside a runtime directory.
constexpr const char *kRuntimeModule = "bin/linux64/vrclient.so";

}  // namespace

bool RuntimeEnvironment::setUp(const Options &options, std::string &error) {
  if (!options.scene.empty()) loader_.set("HALVEX_SIM_SCENE", options.scene);
  if (options.runtime == Runtime::System) return true;

  const std::string runtimeDirectory = HALVEX_MONITOR_SIMVR_RUNTIME_DIR;
  if (runtimeDirectory.empty()) {
    error = "this monitor was built without the simulated runtime; use --runtime system";
    return false;
  }
  std::error_code status;
  if (!std::filesystem::is_regular_file(runtimeDirectory + "/" + kRuntimeModule, status)) {
    error = "the simulated runtime is missing: no " + runtimeDirectory + "/" + kRuntimeModule +
            " (build the target simvr_vrclient)";
    return false;
  }
  return loader_.pointLoaderAt(runtimeDirectory, "halvex-monitor", error);
}

}  // namespace monitor
