#include "hostkit/user_directory.h"

#include <windows.h>

#include <filesystem>
#include <system_error>

namespace hostkit {

std::string userDirectoryPath(const std::string &name) {
  std::error_code status;
  const std::filesystem::path temporary = std::filesystem::temp_directory_path(status);
  return status ? std::string() : (temporary / name).string();
}

std::optional<std::string> userDirectory(const std::string &name, std::string &error) {
  const std::string path = userDirectoryPath(name);
  if (path.empty()) {
    error = "cannot find the temporary directory";
    return std::nullopt;
  }
  if (!CreateDirectoryA(path.c_str(), nullptr)) {
    const DWORD code = GetLastError();
    if (code != ERROR_ALREADY_EXISTS) {
      error = "cannot make the directory " + path + ": error " + std::to_string(code);
      return std::nullopt;
    }
  }
  // A junction or link there would send the files somewhere else.
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    error = "refusing the directory " + path + ": it is not a plain directory (remove it)";
    return std::nullopt;
  }
  return path;
}

}  // namespace hostkit
