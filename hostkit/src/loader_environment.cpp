#include "hostkit/loader_environment.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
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
      setenv(it->first.c_str(), it->second->c_str(), 1);
    } else {
      unsetenv(it->first.c_str());
    }
  }
  if (scratchDirectory_.empty()) return;
  std::error_code ignored;
  fs::remove_all(scratchDirectory_, ignored);
}

void LoaderEnvironment::set(const std::string &name, const std::string &value) {
  const char *old = getenv(name.c_str());
  previous_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
  setenv(name.c_str(), value.c_str(), 1);
}

bool LoaderEnvironment::pointLoaderAt(const std::string &runtimeDirectory,
                                      const std::string &scratchPrefix, std::string &error) {
  std::error_code status;
  const fs::path temporary = fs::temp_directory_path(status);
  std::string pattern =
      (status ? fs::path("/tmp") : temporary).string() + "/" + scratchPrefix + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    error = "cannot make a scratch directory " + pattern + ": " + std::strerror(errno);
    return false;
  }
  scratchDirectory_ = pattern;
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
