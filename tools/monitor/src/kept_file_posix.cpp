#include "kept_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include <keyframe_format/replay_limits.h>

namespace monitor {
namespace {

std::string reason() { return std::strerror(errno); }

constexpr const char *kTemporaryMark = ".tmp-";
constexpr size_t kTemporarySuffix = 6;  // the XXXXXX mkostemp fills in

// The name of a temporary file beside `target`: ".NAME.tmp-" and six characters.
bool isTemporaryOf(const std::string &name, const std::string &target) {
  const std::string start = "." + target + kTemporaryMark;
  return name.size() == start.size() + kTemporarySuffix &&
         name.compare(0, start.size(), start) == 0;
}

// The process's umask, read once as the program starts, before any thread
// runs: umask() reads it only by setting it, which while the web view's
// threads run could change the permissions of a file one of them creates.
const mode_t kUmaskAtStart = [] {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}();

// The permissions a plain new file would get: 0666 less the umask.
mode_t newFileMode() { return static_cast<mode_t>(0666 & ~kUmaskAtStart); }

}  // namespace

KeptFile::~KeptFile() {
  if (descriptor_ >= 0) close(descriptor_);
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

bool KeptFile::open(std::string &error) {
  std::filesystem::path target(path_);
  struct stat existing {};
  const bool exists = stat(path_.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) {
    error = "cannot write " + path_ + ": it is a directory";
    return false;
  }
  if (exists && !S_ISREG(existing.st_mode)) {
    descriptor_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor_ < 0) {
      error = "cannot write " + path_ + ": " + reason();
      return false;
    }
    direct_ = true;
    return true;
  }
  // Through a symbolic link: the file it points to is the one replaced.
  std::error_code status;
  if (exists && std::filesystem::is_symlink(target, status)) {
    const std::filesystem::path resolved = std::filesystem::canonical(target, status);
    if (!status) target = resolved;
  }
  warnOfLeftovers(target.string());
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
  // Held while the run records: a later run knows the file is in use.
  flock(descriptor_, LOCK_EX | LOCK_NB);
  target_ = target.string();
  // The permissions of the file it replaces, else those of a new file.
  fchmod(descriptor_, exists ? (existing.st_mode & 07777) : newFileMode());
  return true;
}

void KeptFile::warnOfLeftovers(const std::string &target) const {
  namespace fs = std::filesystem;
  const fs::path place(target);
  const fs::path directory = place.parent_path().empty() ? fs::path(".") : place.parent_path();
  std::error_code status;
  fs::directory_iterator entries(directory, status), end;
  for (; !status && entries != end; entries.increment(status)) {
    const fs::directory_entry &entry = *entries;
    std::error_code kind;
    if (!entry.is_regular_file(kind) ||
        !isTemporaryOf(entry.path().filename().string(), place.filename().string())) {
      continue;
    }
    const std::string left = (place.parent_path() / entry.path().filename()).string();
    // A run still recording holds a lock on its temporary file.
    const int held = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (held < 0) continue;
    const bool inUse = flock(held, LOCK_SH | LOCK_NB) != 0;
    close(held);
    if (inUse) continue;
    if (entry.file_size(kind) == 0) {
      std::fprintf(stderr,
                   "halvex-monitor: warning: %s is an empty file a recording into %s left when "
                   "it did not end; remove it when you like\n",
                   left.c_str(), path_.c_str());
    } else {
      std::fprintf(stderr,
                   "halvex-monitor: warning: %s holds what a recording into %s took before it "
                   "did not end (whole frames up to its last line break); rename it to keep it, "
                   "or remove it: it is left as it is\n",
                   left.c_str(), path_.c_str());
    }
  }
}

bool KeptFile::append(const std::string &text, std::string &error) {
  if (failed_ || descriptor_ < 0) return false;
  if (!direct_ && text.size() > limit_ - static_cast<size_t>(written_)) {
    error = "stopped recording: " + path_ + " holds " + replay_limits::mebibytes(limit_) +
            ", the most a scene replays (it keeps the frames up to here)";
    failed_ = true;
    return false;
  }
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

std::optional<unsigned long long> KeptFile::roomLeft() const {
  struct statvfs disk {};
  if (descriptor_ < 0 || direct_ || fstatvfs(descriptor_, &disk) != 0) return std::nullopt;
  return static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize;
}

bool KeptFile::reserve(unsigned long long bytes, std::string &error) {
  if (descriptor_ < 0 || direct_ || failed_) return true;
#if defined(__linux__)
  // Blocks beyond the end, the file's size left as it is: what is written
  // later goes into them.
  int result;
  do {
    result = fallocate(descriptor_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(written_),
                       static_cast<off_t>(bytes));
  } while (result != 0 && errno == EINTR);
  reserved_ = reserved_ || result == 0;
  if (result == 0 || errno == EOPNOTSUPP || errno == ENOSYS) return true;
  error = "cannot keep room for " + path_ + ": " + reason();
  return false;
#else
  (void)bytes;
  (void)error;
  return true;
#endif
}

bool KeptFile::commit(std::string &error) {
  if (descriptor_ < 0) return false;
  auto fail = [&](const std::string &what) {
    error = what + ": " + reason();
    return false;
  };
  if (direct_) {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return close(descriptor) == 0 || fail("cannot write " + path_);
  }
  if (failed_ && ftruncate(descriptor_, static_cast<off_t>(complete_)) != 0) {
    return fail("cannot cut " + temporary_ + " back to its last whole frame");
  }
  // The room kept beyond the end goes back to the disk.
  if (!failed_ && reserved_ && ftruncate(descriptor_, static_cast<off_t>(written_)) != 0) {
    return fail("cannot write " + path_);
  }
  if (fsync(descriptor_) != 0) return fail("cannot write " + path_);
  const int descriptor = descriptor_;
  descriptor_ = -1;
  if (close(descriptor) != 0) return fail("cannot write " + path_);
  if (rename(temporary_.c_str(), target_.c_str()) != 0) {
    // The recording is whole in the temporary file: say where, and keep it.
    const std::string kept = temporary_;
    temporary_.clear();
    return fail("cannot rename " + kept + " to " + path_ + " (the recording is kept there)");
  }
  temporary_.clear();
  return true;
}

}  // namespace monitor
