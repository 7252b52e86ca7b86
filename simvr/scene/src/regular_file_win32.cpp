// Reading a scene or keyframe file, Windows: only a file on disk (no
// directory, device or pipe, which is refused before anything is read),
// bounded.
#include <simvr_scene/recording_file.h>
#include <simvr_scene/scene_files.h>

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include <recording_format/replay_limits.h>

namespace simvr::scene {
namespace {

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  Handle(const Handle &) = delete;
  Handle &operator=(const Handle &) = delete;
  HANDLE get() const { return handle_; }
  void release() { handle_ = INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// The C runtime's words for the common failures, as on other platforms.
std::string describe(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return std::strerror(ENOENT);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return std::strerror(EACCES);
    default:
      return "Windows error " + std::to_string(code);
  }
}

std::string notRegular(const char *kind) {
  return std::string("not a regular file (") + kind + ")";
}

std::string tooLarge(size_t maxBytes) {
  return "larger than " + replay_limits::mebibytes(maxBytes);
}

// Opens `path` for reading if it is a file on disk; INVALID_HANDLE_VALUE
// with `error` set if not.
HANDLE openOnDisk(const std::string &path, std::string &error) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    error = notRegular("a directory");
    return INVALID_HANDLE_VALUE;
  }
  // Opening a pipe only connects to it; nothing is read before its type is known.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = describe(GetLastError());
    return INVALID_HANDLE_VALUE;
  }
  const DWORD type = GetFileType(file);
  if (type == FILE_TYPE_DISK) return file;
  CloseHandle(file);
  error = notRegular(type == FILE_TYPE_CHAR   ? "a character device"
                     : type == FILE_TYPE_PIPE ? "a pipe"
                                              : "not a file");
  return INVALID_HANDLE_VALUE;
}

class WindowsRecordingFile : public RecordingFile {
 public:
  WindowsRecordingFile(HANDLE file, std::string identity, uint64_t size)
      : file_(file), identity_(std::move(identity)), size_(size) {}
  const std::string &identity() const override { return identity_; }
  uint64_t size() const override { return size_; }
  bool readAt(uint64_t offset, char *buffer, size_t length, size_t &got,
              std::string &error) const override {
    got = 0;
    while (got < length) {
      OVERLAPPED at{};
      const uint64_t from = offset + got;
      at.Offset = static_cast<DWORD>(from & 0xFFFFFFFFu);
      at.OffsetHigh = static_cast<DWORD>(from >> 32);
      const size_t left = length - got;
      const DWORD ask = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
      DWORD n = 0;
      if (!ReadFile(file_.get(), buffer + got, ask, &n, &at)) {
        const DWORD code = GetLastError();
        if (code == ERROR_HANDLE_EOF) return true;
        error = describe(code);
        return false;
      }
      if (n == 0) return true;
      got += n;
    }
    return true;
  }

 private:
  Handle file_;
  std::string identity_;
  uint64_t size_;
};

}  // namespace

std::unique_ptr<RecordingFile> openRecordingFile(const std::string &path, std::string &error) {
  HANDLE opened = openOnDisk(path, error);
  if (opened == INVALID_HANDLE_VALUE) return nullptr;
  Handle file(opened);
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file.get(), &information)) {
    error = describe(GetLastError());
    return nullptr;
  }
  const uint64_t index =
      (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
  const uint64_t size =
      (static_cast<uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
  std::string identity = "file " + std::to_string(information.dwVolumeSerialNumber) + ":" +
                         std::to_string(static_cast<unsigned long long>(index));
  auto recording = std::make_unique<WindowsRecordingFile>(opened, std::move(identity), size);
  file.release();
  return recording;
}

bool readFilePieces(const std::string &path, size_t maxBytes, const PieceTaker &take,
                    std::string &error) {
  const Handle file(openOnDisk(path, error));
  if (file.get() == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) {
    error = describe(GetLastError());
    return false;
  }
  if (size.QuadPart < 0 || static_cast<unsigned long long>(size.QuadPart) > maxBytes) {
    error = tooLarge(maxBytes);
    return false;
  }
  size_t taken = 0;
  char buffer[65536];
  while (true) {
    DWORD n = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr)) {
      error = describe(GetLastError());
      return false;
    }
    if (n == 0) return true;
    // The file may grow while it is read.
    taken += n;
    if (taken > maxBytes) {
      error = tooLarge(maxBytes);
      return false;
    }
    if (!take(std::string_view(buffer, n), error)) return false;
  }
}

}  // namespace simvr::scene
