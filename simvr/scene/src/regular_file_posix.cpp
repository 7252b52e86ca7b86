// Reading a scene or keyframe file, POSIX: only a regular file, bounded.
#include <simvr_scene/scene_files.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <keyframe_format/replay_limits.h>

namespace simvr::scene {
namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor &) = delete;
  Descriptor &operator=(const Descriptor &) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

const char *kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "not a file";
}

std::string notRegular(mode_t mode) {
  return std::string("not a regular file (") + kindOf(mode) + ")";
}

std::string tooLarge(size_t maxBytes) {
  return "larger than " + replay_limits::mebibytes(maxBytes);
}

}  // namespace

bool readFilePieces(const std::string &path, size_t maxBytes, const PieceTaker &take,
                    std::string &error) {
  // Non-blocking, so a FIFO without a writer cannot hold the caller; only a
  // regular file is read.
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) {
    const int openError = errno;
    struct stat info {};
    // A socket cannot be opened at all; say what it is.
    if (openError == ENXIO && ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
      error = notRegular(info.st_mode);
    } else {
      error = std::strerror(openError);
    }
    return false;
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) {
    error = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    error = notRegular(info.st_mode);
    return false;
  }
  if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > maxBytes) {
    error = tooLarge(maxBytes);
    return false;
  }
  size_t taken = 0;
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      return false;
    }
    if (n == 0) return true;
    // The file may grow while it is read.
    taken += static_cast<size_t>(n);
    if (taken > maxBytes) {
      error = tooLarge(maxBytes);
      return false;
    }
    if (!take(std::string_view(buffer, static_cast<size_t>(n)), error)) return false;
  }
}

}  // namespace simvr::scene
