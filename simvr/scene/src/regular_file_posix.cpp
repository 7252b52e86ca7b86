// Reading a scene or keyframe file, POSIX: only a regular file, bounded.
#include <simvr_scene/recording_file.h>
#include <simvr_scene/scene_files.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include <recording_format/replay_limits.h>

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

// Opens `path` for reading if it is a regular file; -1 with `error` set if
// not. Non-blocking, so a FIFO without a writer cannot hold the caller.
int openRegular(const std::string &path, struct stat &info, std::string &error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int openError = errno;
    // A socket cannot be opened at all; say what it is.
    if (openError == ENXIO && ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
      error = notRegular(info.st_mode);
    } else {
      error = std::strerror(openError);
    }
    return -1;
  }
  if (::fstat(fd, &info) != 0) {
    error = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    error = notRegular(info.st_mode);
    ::close(fd);
    return -1;
  }
  return fd;
}

class PosixRecordingFile : public RecordingFile {
 public:
  PosixRecordingFile(int fd, const struct stat &info)
      : fd_(fd),
        identity_("file " + std::to_string(static_cast<unsigned long long>(info.st_dev)) + ":" +
                  std::to_string(static_cast<unsigned long long>(info.st_ino))),
        size_(static_cast<uint64_t>(info.st_size)) {}
  ~PosixRecordingFile() override { ::close(fd_); }
  const std::string &identity() const override { return identity_; }
  uint64_t size() const override { return size_; }
  bool readAt(uint64_t offset, char *buffer, size_t length, size_t &got,
              std::string &error) const override {
    got = 0;
    while (got < length) {
      const ssize_t n = ::pread(fd_, buffer + got, length - got, static_cast<off_t>(offset + got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = std::strerror(errno);
        return false;
      }
      if (n == 0) return true;
      got += static_cast<size_t>(n);
    }
    return true;
  }

 private:
  int fd_;
  std::string identity_;
  uint64_t size_;
};

}  // namespace

std::unique_ptr<RecordingFile> openRecordingFile(const std::string &path, std::string &error) {
  struct stat info {};
  const int fd = openRegular(path, info, error);
  if (fd < 0) return nullptr;
  if (info.st_size < 0) {
    ::close(fd);
    error = "a file of negative size";
    return nullptr;
  }
  try {
    return std::make_unique<PosixRecordingFile>(fd, info);
  } catch (...) {
    ::close(fd);
    throw;
  }
}

bool readFilePieces(const std::string &path, size_t maxBytes, const PieceTaker &take,
                    std::string &error) {
  struct stat info {};
  const Descriptor file(openRegular(path, info, error));
  if (file.get() < 0) return false;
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
