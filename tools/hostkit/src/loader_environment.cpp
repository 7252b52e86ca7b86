#include "hostkit/loader_environment.h"

#include "hostkit/process_environment.h"
#include "hostkit/user_directory.h"

#include <filesystem>
#include <system_error>

namespace hostkit {
namespace {

namespace fs = std::filesystem;

// The config and log directories in `directory` (made unless there), and where
// the path registry would be. An existing one is used as it is.
std::optional<LoaderScratch> scratchIn(const std::string &directory, std::string &error) {
  // Joined with the platform's separator: a Windows path stays all backslashes.
  const auto inside = [&directory](const char *name) {
    return (fs::path(directory) / name).string();
  };
  LoaderScratch scratch{directory, inside("config"), inside("log"), inside("openvrpaths.vrpath")};
  std::error_code status;
  fs::create_directory(scratch.config, status);
  if (!status) fs::create_directory(scratch.log, status);
  if (status) {
    error = "cannot make directories in " + scratch.directory + ": " + status.message();
    return std::nullopt;
  }
  return scratch;
}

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

std::optional<LoaderScratch> makeLoaderScratch(const std::string &prefix, std::string &error) {
  const std::optional<std::string> directory = makeScratchDirectory(prefix, error);
  if (!directory) return std::nullopt;
  std::optional<LoaderScratch> scratch = scratchIn(*directory, error);
  if (!scratch) {
    std::error_code ignored;
    fs::remove_all(*directory, ignored);
  }
  return scratch;
}

std::optional<LoaderScratch> userLoaderScratch(const std::string &name, std::string &error) {
  const std::optional<std::string> directory = userDirectory(name, error);
  if (!directory) return std::nullopt;
  return scratchIn(*directory, error);
}

std::vector<std::pair<std::string, std::string>> loaderVariables(
    const std::string &runtimeDirectory, const LoaderScratch &scratch) {
  return {{"VR_OVERRIDE", runtimeDirectory},
          {"VR_CONFIG_PATH", scratch.config},
          {"VR_LOG_PATH", scratch.log},
          {"VR_PATHREG_OVERRIDE", scratch.pathRegistry}};
}

bool LoaderEnvironment::pointLoaderAt(const std::string &runtimeDirectory,
                                      const std::string &scratchPrefix, std::string &error) {
  const std::optional<LoaderScratch> scratch = makeLoaderScratch(scratchPrefix, error);
  if (!scratch) return false;
  scratchDirectory_ = scratch->directory;
  for (const auto &[name, value] : loaderVariables(runtimeDirectory, *scratch)) set(name, value);
  return true;
}

}  // namespace hostkit
