#include "platform/kept_file.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace monitor {
namespace {

std::string reason() { return std::strerror(errno); }

// The system's message for GetLastError(), on one line.
std::string systemReason() {
  const DWORD code = GetLastError();
  char text[512] = {};
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                code, 0, text, sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' ||
                        text[length - 1] == '.' || text[length - 1] == ' '))
    --length;
  return (length > 0 ? std::string(text, length) : std::string("error")) + " (error " +
         std::to_string(code) + ")";
}

}  // namespace

KeptFile::~KeptFile() {
  if (descriptor_ >= 0) _close(descriptor_);
  if (!temporary_.empty()) _unlink(temporary_.c_str());
}

bool KeptFile::open(std::string &error) {
  const std::filesystem::path target(path_);
  struct _stat64 existing {};
  const bool exists = _stat64(path_.c_str(), &existing) == 0;
  if (exists && (existing.st_mode & _S_IFMT) == _S_IFDIR) {
    error = "cannot write " + path_ + ": it is a directory";
    return false;
  }
  if (exists && (existing.st_mode & _S_IFMT) != _S_IFREG) {  // NUL, a console, a pipe
    if (_sopen_s(&descriptor_, path_.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT, _SH_DENYNO,
                 _S_IWRITE) != 0) {
      descriptor_ = -1;
      error = "cannot write " + path_ + ": " + reason();
      return false;
    }
    direct_ = true;
    return true;
  }
  // Beside the target, so the rename stays within one volume; a name no other
  // process takes (_O_EXCL fails on an existing one).
  const std::string stem =
      "." + target.filename().string() + ".tmp-" + std::to_string(GetCurrentProcessId()) + "-";
  for (unsigned attempt = 0; attempt < 100 && descriptor_ < 0; ++attempt) {
    const std::string name = (target.parent_path() / (stem + std::to_string(attempt))).string();
    if (_sopen_s(&descriptor_, name.c_str(),
                 _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _SH_DENYNO,
                 _S_IREAD | _S_IWRITE) == 0) {
      temporary_ = name;
    } else {
      descriptor_ = -1;
      if (errno != EEXIST) break;
    }
  }
  if (descriptor_ < 0) {
    // The error is the directory's, not the target's.
    const std::string why = reason();
    const std::string place =
        target.parent_path().empty() ? std::string(".") : target.parent_path().string();
    error = "cannot write " + path_ + ": no temporary file can be made beside it in " + place +
            ": " + why;
    return false;
  }
  target_ = path_;
  return true;
}

bool KeptFile::append(const std::string &text, std::string &error) {
  if (failed_ || descriptor_ < 0) return false;
  const char *at = text.data();
  size_t left = text.size();
  while (left > 0) {
    const unsigned chunk = left > 0x40000000u ? 0x40000000u : static_cast<unsigned>(left);
    const int n = _write(descriptor_, at, chunk);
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
  if (descriptor_ < 0 || direct_) return std::nullopt;
  std::filesystem::path directory = std::filesystem::path(temporary_).parent_path();
  if (directory.empty()) directory = ".";
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExA(directory.string().c_str(), &available, nullptr, nullptr)) {
    return std::nullopt;
  }
  return available.QuadPart;
}

bool KeptFile::reserve(unsigned long long bytes, std::string &error) {
  if (descriptor_ < 0 || direct_ || failed_) return true;
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor_));
  FILE_ALLOCATION_INFO allocation{};
  allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(written_ + bytes);
  if (SetFileInformationByHandle(handle, FileAllocationInfo, &allocation, sizeof allocation)) {
    return true;
  }
  if (GetLastError() != ERROR_DISK_FULL) return true;
  error = "cannot keep room for " + path_ + ": " + systemReason();
  return false;
}

bool KeptFile::commit(std::string &error) {
  if (descriptor_ < 0) return false;
  auto fail = [&](const std::string &what, const std::string &why) {
    error = what + ": " + why;
    return false;
  };
  if (direct_) {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return _close(descriptor) == 0 || fail("cannot write " + path_, reason());
  }
  if (failed_ && _chsize_s(descriptor_, complete_) != 0) {
    return fail("cannot cut " + temporary_ + " back to its last whole frame", reason());
  }
  if (_commit(descriptor_) != 0) return fail("cannot write " + path_, reason());
  const int descriptor = descriptor_;
  descriptor_ = -1;
  if (_close(descriptor) != 0) return fail("cannot write " + path_, reason());
  if (!MoveFileExA(temporary_.c_str(), target_.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    // The recording is whole in the temporary file: say where, and keep it.
    const std::string why = systemReason();
    const std::string kept = temporary_;
    temporary_.clear();
    return fail("cannot rename " + kept + " to " + path_ + " (the recording is kept there)", why);
  }
  temporary_.clear();
  return true;
}

}  // namespace monitor
