#include "kept_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace monitor {
namespace {

std::string reason() { return std::strerror(errno); }

// The permissions a plain new file would get: 0666 less the umask.
mode_t newFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

KeptFile::~KeptFile() {
  if (descriptor_ >= 0) close(descriptor_);
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

bool KeptFile::open(std::string &error) {
  const std::filesystem::path target(path_);
  std::error_code status;
  if (std::filesystem::is_directory(target, status)) {
    error = "cannot write " + path_ + ": it is a directory";
    return false;
  }
  // Beside the target, so the rename stays within one file system.
  std::string pattern =
      (target.parent_path() / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  descriptor_ = mkostemp(name.data(), O_CLOEXEC);
  if (descriptor_ < 0) {
    error = "cannot write " + path_ + ": " + reason();
    return false;
  }
  temporary_ = name.data();
  fchmod(descriptor_, newFileMode());
  return true;
}

bool KeptFile::append(const std::string &text, std::string &error) {
  if (failed_ || descriptor_ < 0) return false;
  const char *at = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = write(descriptor_, at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      error = "cannot write " + path_ + ": " + reason();
      failed_ = true;
      return false;
    }
    at += n;
    left -= static_cast<size_t>(n);
    written_ += n;
  }
  return true;
}

bool KeptFile::commit(std::string &error) {
  if (descriptor_ < 0) return false;
  auto fail = [&](const std::string &what) {
    error = what + ": " + reason();
    return false;
  };
  if (failed_ && ftruncate(descriptor_, static_cast<off_t>(complete_)) != 0) {
    return fail("cannot cut " + temporary_ + " back to its last whole frame");
  }
  if (fsync(descriptor_) != 0) return fail("cannot write " + path_);
  const int descriptor = descriptor_;
  descriptor_ = -1;
  if (close(descriptor) != 0) return fail("cannot write " + path_);
  if (rename(temporary_.c_str(), path_.c_str()) != 0) {
    // The recording is whole in the temporary file: say where, and keep it.
    const std::string kept = temporary_;
    temporary_.clear();
    return fail("cannot rename " + kept + " to " + path_ + " (the recording is kept there)");
  }
  temporary_.clear();
  return true;
}

}  // namespace monitor
