#include "hostkit/process_environment.h"

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace hostkit {

std::optional<std::string> environmentVariable(const std::string &name) {
  const char *value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// Both copies: the C runtime's, which getenv reads in every module that shares
// msvcrt.dll, and the process's, which GetEnvironmentVariable reads and child
// processes inherit. The C runtime cannot hold an empty value (_putenv_s
// removes the variable then); the process's copy can.
void setEnvironmentVariable(const std::string &name, const std::string &value) {
  _putenv_s(name.c_str(), value.c_str());
  SetEnvironmentVariableA(name.c_str(), value.c_str());
}

void unsetEnvironmentVariable(const std::string &name) {
  _putenv_s(name.c_str(), "");
  SetEnvironmentVariableA(name.c_str(), nullptr);
}

std::string runningExecutable() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  if (length == 0 || length >= sizeof path) return {};
  return std::string(path, length);
}

std::optional<std::string> makeScratchDirectory(const std::string &prefix, std::string &error) {
  std::error_code status;
  const std::filesystem::path temporary = std::filesystem::temp_directory_path(status);
  if (status) {
    error = "cannot find the temporary directory: " + status.message();
    return std::nullopt;
  }
  // A name no other process takes: CreateDirectory fails on an existing one.
  const unsigned long process = GetCurrentProcessId();
  for (unsigned attempt = 0; attempt < 1000; ++attempt) {
    const std::string path = (temporary / (prefix + "-" + std::to_string(process) + "-" +
                                           std::to_string(GetTickCount() + attempt)))
                                 .string();
    if (CreateDirectoryA(path.c_str(), nullptr)) return path;
    const DWORD code = GetLastError();
    if (code != ERROR_ALREADY_EXISTS) {
      error = "cannot make a scratch directory " + path + ": error " + std::to_string(code);
      return std::nullopt;
    }
  }
  error = "cannot make a scratch directory in " + temporary.string() + ": every name is taken";
  return std::nullopt;
}

}  // namespace hostkit
