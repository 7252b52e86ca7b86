#include "hostkit/process_environment.h"

#include <stdlib.h>
#include <unistd.h>

#include <climits>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace hostkit {

std::optional<std::string> environmentVariable(const std::string &name) {
  const char *value = getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void setEnvironmentVariable(const std::string &name, const std::string &value) {
  setenv(name.c_str(), value.c_str(), 1);
}

void unsetEnvironmentVariable(const std::string &name) { unsetenv(name.c_str()); }

std::string runningExecutable() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (length <= 0) return {};
  return std::string(path, static_cast<size_t>(length));
}

std::optional<std::string> makeScratchDirectory(const std::string &prefix, std::string &error) {
  std::error_code status;
  const std::filesystem::path temporary = std::filesystem::temp_directory_path(status);
  std::string pattern =
      (status ? std::filesystem::path("/tmp") : temporary).string() + "/" + prefix + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    error = "cannot make a scratch directory " + pattern + ": " + std::strerror(errno);
    return std::nullopt;
  }
  return pattern;
}

}  // namespace hostkit
