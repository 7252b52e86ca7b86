// Reading a scene or keyframe file, Windows: only a file on disk (no
// directory, device or pipe, which is refused before anything is read),
// bounded.
#include <simvr_scene/scene_files.h>

#include <windows.h>

#include <cerrno>
#include <cstring>

#include <keyframe_format/replay_limits.h>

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

}  // namespace

bool readFilePieces(const std::string &path, size_t maxBytes, const PieceTaker &take,
                    std::string &error) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    error = notRegular("a directory");
    return false;
  }
  // Opening a pipe only connects to it; nothing is read before its type is known.
  const Handle file(CreateFileA(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    error = describe(GetLastError());
    return false;
  }
  switch (GetFileType(file.get())) {
    case FILE_TYPE_DISK:
      break;
    case FILE_TYPE_CHAR:
      error = notRegular("a character device");
      return false;
    case FILE_TYPE_PIPE:
      error = notRegular("a pipe");
      return false;
    default:
      error = notRegular("not a file");
      return false;
  }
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
