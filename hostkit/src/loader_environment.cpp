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

std::optional<LoaderScratch> makeLoaderScratch(const std::string &prefix, std::string &error) {
  std::error_code status;
  const fs::path temporary = fs::temp_directory_path(status);
  std::string pattern = (status ? fs::path("/tmp") : temporary).string() + "/" + prefix + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    error = "cannot make a scratch directory " + pattern + ": " + std::strerror(errno);
    return std::nullopt;
  }
  LoaderScratch scratch{pattern, pattern + "/config", pattern + "/log",
                        pattern + "/openvrpaths.vrpath"};
  fs::create_directory(scratch.config, status);
  if (!status) fs::create_directory(scratch.log, status);
  if (status) {
    error = "cannot make directories in " + scratch.directory + ": " + status.message();
    fs::remove_all(scratch.directory, status);
    return std::nullopt;
  }
  return scratch;
}

bool LoaderEnvironment::pointLoaderAt(const std::string &runtimeDirectory,
                                      const std::string &scratchPrefix, std::string &error) {
  const std::optional<LoaderScratch> scratch = makeLoaderScratch(scratchPrefix, error);
  if (!scratch) return false;
  scratchDirectory_ = scratch->directory;
  set("VR_OVERRIDE", runtimeDirectory);
  set("VR_CONFIG_PATH", scratch->config);
  set("VR_LOG_PATH", scratch->log);
  set("VR_PATHREG_OVERRIDE", scratch->pathRegistry);
  return true;
}

}  // namespace hostkit
