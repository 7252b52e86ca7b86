#include "hostkit/loader_environment.h"

#include "hostkit/process_environment.h"

#include <filesystem>
#include <system_error>

namespace hostkit {
namespace {

namespace fs = std::filesystem;

}  // namespace

LoaderEnvironment::~LoaderEnvironment() {
  // Backwards, so a variable set twice ends with the value from before the first.
  for (auto it = previous_.rbegin(); it != previous_.rend(); ++it) {
    if (it->second) {
      setEnvironmentVariable(it->first, *it->second);
    } else {
      unsetEnvironmentVariable(it->first);
    }
  }
  if (scratchDirectory_.empty()) return;
  std::error_code ignored;
  fs::remove_all(scratchDirectory_, ignored);
}

void LoaderEnvironment::set(const std::string &name, const std::string &value) {
  previous_.emplace_back(name, environmentVariable(name));
  setEnvironmentVariable(name, value);
}

bool LoaderEnvironment::pointLoaderAt(const std::string &runtimeDirectory,
                                      const std::string &scratchPrefix, std::string &error) {
  const std::optional<std::string> scratch = makeScratchDirectory(scratchPrefix, error);
  if (!scratch) return false;
  scratchDirectory_ = *scratch;
  std::error_code status;
  fs::create_directories(scratchDirectory_ + "/config", status);
  if (!status) fs::create_directories(scratchDirectory_ + "/log", status);
  if (status) {
    error = "cannot make directories in " + scratchDirectory_ + ": " + status.message();
    return false;
  }

  set("VR_OVERRIDE", runtimeDirectory);
  set("VR_CONFIG_PATH", scratchDirectory_ + "/config");
  set("VR_LOG_PATH", scratchDirectory_ + "/log");
  // Never created: the loader finds no path registry, not the user's.
  set("VR_PATHREG_OVERRIDE", scratchDirectory_ + "/openvrpaths.vrpath");
  return true;
}

}  // namespace hostkit
