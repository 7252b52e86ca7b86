#include "platform/kept_file.h"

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

#include <recording_format/replay_limits.h>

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

// Whether a user other than this one and root can add, remove or rename
// entries of the directory: its group or everyone may write, or it belongs to
// another user. Sticky or not: in a sticky one others still add their own.
bool othersCanWrite(const struct stat &directory) {
  if ((directory.st_mode & (S_IWGRP | S_IWOTH)) != 0) return true;
  return directory.st_uid != geteuid() && directory.st_uid != 0 &&
         (directory.st_mode & S_IWUSR) != 0;
}

// What a file that is neither regular nor a directory is, for a message.
const char *kindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "no regular file";
}

}  // namespace

KeptFile::~KeptFile() {
  if (descriptor_ >= 0) close(descriptor_);
  if (directory_ >= 0) close(directory_);
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

bool KeptFile::open(std::string &error) {
  namespace fs = std::filesystem;
  refused_ = false;
  auto cannot = [&](const std::string &why) {
    error = "cannot write " + path_ + ": " + why;
    return false;
  };
  fs::path target(path_);
  auto refuse = [&](const std::string &what) {
    // Through the user's own link: the file it leads to is named too.
    const std::string led = target.string() == path_ ? "" : " (" + target.string() + ")";
    error = "will not write " + path_ + led + ": it is " + what +
            " in a directory other users can write; nothing was written (name another file)";
    refused_ = true;
    return false;
  };
  mode_t mode = newFileMode();
  // At most two places: the path, then the file the user's own link at it
  // points to.
  for (int hop = 0;; ++hop) {
    if (directory_ >= 0) close(directory_);
    const fs::path directory = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    directory_ = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat place {};
    if (directory_ < 0 || fstat(directory_, &place) != 0) return cannot(reason());
    const std::string name = target.filename().string();
    if (name.empty() || name == "." || name == "..") return cannot("it is a directory");
    const bool shared = othersCanWrite(place);

    // What the name is now, looked at without following a link or opening a
    // FIFO or a device, and judged by the descriptor, not the name again.
    const int looked = openat(directory_, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (looked < 0 && errno != ENOENT) return cannot(reason());
    struct stat existing {};
    if (looked >= 0) {
      const bool known = fstat(looked, &existing) == 0;
      close(looked);
      if (!known) return cannot(reason());
    }
    if (looked < 0) break;  // a new file

    if (S_ISLNK(existing.st_mode)) {
      if (shared) return refuse("a symbolic link");
      if (hop > 0) return cannot("it changed while being opened");
      // The user's own link: the file it points to is written or replaced.
      struct stat pointed {};
      if (stat(target.c_str(), &pointed) != 0) break;  // points nowhere: the link is replaced
      if (S_ISDIR(pointed.st_mode)) return cannot("it is a directory");
      if (!S_ISREG(pointed.st_mode)) return openDirectly(target.c_str(), AT_FDCWD, 0, error);
      std::error_code status;
      const fs::path resolved = fs::canonical(target, status);
      if (status) return cannot(status.message());
      target = resolved;
      continue;
    }
    if (S_ISDIR(existing.st_mode)) return cannot("it is a directory");
    if (!S_ISREG(existing.st_mode)) {
      if (shared) return refuse(kindOf(existing.st_mode));
      return openDirectly(name.c_str(), directory_, O_NOFOLLOW, error);
    }
    if (existing.st_uid == geteuid()) {
      mode = existing.st_mode & 0777;  // the permissions it had, no set-id or sticky bit
    } else if (shared) {
      return refuse("a file another user owns");
    }
    break;
  }
  warnOfLeftovers(target.string());
  // Beside the target, so the rename stays within one file system; created
  // with O_EXCL, so never through a name someone put there before.
  std::string pattern =
      (target.parent_path() / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  descriptor_ = mkostemp(name.data(), O_CLOEXEC);
  if (descriptor_ < 0) {
    // The error is the directory's (/proc takes no new file), not the target's.
    const std::string why = reason();
    const fs::path place = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    return cannot("no temporary file can be made beside it in " + place.string() + ": " + why);
  }
  temporary_ = name.data();
  // Held while the run records: a later run knows the file is in use.
  flock(descriptor_, LOCK_EX | LOCK_NB);
  target_ = target.string();
  if (fchmod(descriptor_, mode) != 0) return cannot(reason());
  return true;
}

bool KeptFile::openDirectly(const char *name, int directory, int flags, std::string &error) {
  descriptor_ = openat(directory, name, O_WRONLY | O_CLOEXEC | O_NOCTTY | flags);
  struct stat opened {};
  const bool known = descriptor_ >= 0 && fstat(descriptor_, &opened) == 0;
  const int openError = errno;
  close(directory_);  // nothing is renamed in it
  directory_ = -1;
  errno = openError;
  if (!known) {
    error = "cannot write " + path_ + ": " + reason();
    return false;
  }
  if (S_ISREG(opened.st_mode) || S_ISDIR(opened.st_mode)) {
    error = "cannot write " + path_ + ": it changed while being opened";
    return false;
  }
  direct_ = true;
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
    if (!isTemporaryOf(entry.path().filename().string(), place.filename().string())) continue;
    const std::string left = (place.parent_path() / entry.path().filename()).string();
    // Only this user's own regular files, never through a link: in a shared
    // directory another user may put anything under such a name.
    const int held =
        ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    if (held < 0) continue;
    struct stat found {};
    const bool own =
        fstat(held, &found) == 0 && S_ISREG(found.st_mode) && found.st_uid == geteuid();
    // A run still recording holds a lock on its temporary file.
    const bool inUse = own && flock(held, LOCK_SH | LOCK_NB) != 0;
    close(held);
    if (!own || inUse) continue;
    if (found.st_size == 0) {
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
  // Within the directory checked at the start, whatever its name leads to now.
  const std::string from = std::filesystem::path(temporary_).filename().string();
  const std::string to = std::filesystem::path(target_).filename().string();
  if (renameat(directory_, from.c_str(), directory_, to.c_str()) != 0) {
    // The recording is whole in the temporary file: say where, and keep it.
    const std::string kept = temporary_;
    temporary_.clear();
    return fail("cannot rename " + kept + " to " + path_ + " (the recording is kept there)");
  }
  temporary_.clear();
  // The new name reaches the disk too, so a crash now keeps this recording.
  // A file system that cannot flush a directory says EINVAL.
  const int directory = directory_;
  directory_ = -1;
  const bool flushed = fsync(directory) == 0 || errno == EINVAL;
  const int flushError = errno;
  close(directory);
  errno = flushError;
  return flushed || fail("cannot write the directory of " + path_);
}

}  // namespace monitor
