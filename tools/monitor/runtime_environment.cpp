#include "runtime_environment.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace monitor {
namespace {

namespace fs = std::filesystem;

// Where the loader finds the runtime module inside a runtime directory.
constexpr const char *kRuntimeModule = "bin/linux64/vrclient.so";

}  // namespace

RuntimeEnvironment::~RuntimeEnvironment() {
  if (scratchDirectory_.empty()) return;
  std::error_code ignored;
  fs::remove_all(scratchDirectory_, ignored);
}

bool RuntimeEnvironment::setUp(const Options &options, std::string &error) {
  if (!options.scene.empty()) setenv("HALVEX_SIM_SCENE", options.scene.c_str(), 1);
  if (options.runtime == Runtime::System) return true;

  const std::string runtimeDirectory = HALVEX_MONITOR_SIMVR_RUNTIME_DIR;
  if (runtimeDirectory.empty()) {
    error = "this monitor was built without the simulated runtime; use --runtime system";
    return false;
  }
  std::error_code status;
  if (!fs::is_regular_file(runtimeDirectory + "/" + kRuntimeModule, status)) {
    error = "the simulated runtime is missing: no " + runtimeDirectory + "/" + kRuntimeModule +
            " (build the target simvr_vrclient)";
    return false;
  }

  const fs::path temporary = fs::temp_directory_path(status);
  std::string pattern = (status ? fs::path("/tmp") : temporary).string() + "/halvex-monitor-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    error = "cannot make a scratch directory " + pattern + ": " + std::strerror(errno);
    return false;
  }
  scratchDirectory_ = pattern;
  fs::create_directories(scratchDirectory_ + "/config", status);
  fs::create_directories(scratchDirectory_ + "/log", status);
  if (status) {
    error = "cannot make directories in " + scratchDirectory_ + ": " + status.message();
    return false;
  }

  // The loader then neither reads nor writes the user's OpenVR configuration.
  setenv("VR_OVERRIDE", runtimeDirectory.c_str(), 1);
  setenv("VR_CONFIG_PATH", (scratchDirectory_ + "/config").c_str(), 1);
  setenv("VR_LOG_PATH", (scratchDirectory_ + "/log").c_str(), 1);
  setenv("VR_PATHREG_OVERRIDE", (scratchDirectory_ + "/openvrpaths.vrpath").c_str(), 1);
  return true;
}

}  // namespace monitor
