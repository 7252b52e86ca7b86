#include "hostkit/user_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace hostkit {
namespace {

namespace fs = std::filesystem;

// "0755": the permission bits as chmod takes them.
std::string modeText(mode_t mode) {
  std::string text = "0";
  for (int shift = 6; shift >= 0; shift -= 3)
    text += static_cast<char>('0' + ((mode >> shift) & 7));
  return text;
}

// Why `path` is no directory of this user's alone; empty when it is one. The
// directory is opened without following a link and its open file examined, so
// what is checked is what is there, not what a name pointed at a moment before.
std::string whyNotOwn(const std::string &path, bool made) {
  struct stat link {};
  if (lstat(path.c_str(), &link) != 0) return std::strerror(errno);
  if (S_ISLNK(link.st_mode)) return "it is a symbolic link";
  if (!S_ISDIR(link.st_mode)) return "it is not a directory";
  const int directory = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (directory < 0) return std::strerror(errno);
  struct stat opened {};
  std::string why;
  if (fstat(directory, &opened) != 0) {
    why = std::strerror(errno);
  } else if (opened.st_uid != geteuid()) {
    why = "it belongs to user " + std::to_string(opened.st_uid) + ", not to you (" +
          std::to_string(geteuid()) + ")";
  } else if (made && fchmod(directory, S_IRWXU) != 0) {
    // Made just now: a umask taking the owner's bits does not leave it unusable.
    why = std::strerror(errno);
  } else if (!made && (opened.st_mode & 07777) != S_IRWXU) {
    why = "its mode is " + modeText(opened.st_mode & 07777) + ", not 0700";
  }
  close(directory);
  return why;
}

}  // namespace

std::string userDirectoryPath(const std::string &name) {
  const char *runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code status;
  if (runtime != nullptr && *runtime == '/' && fs::is_directory(runtime, status)) {
    return (fs::path(runtime) / name).string();
  }
  const fs::path temporary = fs::temp_directory_path(status);
  return ((status ? fs::path("/tmp") : temporary) / (name + "-" + std::to_string(geteuid())))
      .string();
}

std::optional<std::string> userDirectory(const std::string &name, std::string &error) {
  const std::string path = userDirectoryPath(name);
  const bool made = mkdir(path.c_str(), S_IRWXU) == 0;
  if (!made && errno != EEXIST) {
    error = "cannot make the directory " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  const std::string why = whyNotOwn(path, made);
  if (!why.empty()) {
    error = "refusing the directory " + path + ": " + why +
            " (remove it, or set TMPDIR to a directory of your own)";
    return std::nullopt;
  }
  return path;
}

}  // namespace hostkit
