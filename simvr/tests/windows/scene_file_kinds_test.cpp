// Only files on disk are read as scenes and keyframes (Windows kinds: a
// directory, the NUL device, a named pipe, and a file over the size limit).
// A read from any of them could wait or mislead; each is refused before it.
#include "scene_loader_fixture.h"

#include <windows.h>

#include <filesystem>
#include <string>

namespace halvex_test {
namespace {

// The directory part of a path as the scene reader resolves keyframes, with
// forward slashes.
std::string directoryOf(const std::string &path) {
  return std::filesystem::path(path).parent_path().generic_string();
}

// A named pipe with one instance waiting for a client; a read from it would
// wait for as long as nobody writes.
class WaitingPipe {
 public:
  explicit WaitingPipe(const std::string &name)
      : name_(R"(\\.\pipe\)" + name),
        pipe_(CreateNamedPipeA(name_.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 0, 0, 0,
                               nullptr)) {}
  ~WaitingPipe() {
    if (pipe_ != INVALID_HANDLE_VALUE) CloseHandle(pipe_);
  }
  WaitingPipe(const WaitingPipe &) = delete;
  WaitingPipe &operator=(const WaitingPipe &) = delete;

  bool made() const { return pipe_ != INVALID_HANDLE_VALUE; }
  const std::string &name() const { return name_; }

 private:
  std::string name_;
  HANDLE pipe_;
};

TEST_F(SceneLoaderTest, RefusesWhatIsNotAFileOnDiskAtOnce) {
  const WaitingPipe pipe("halvex-test-" + std::to_string(GetCurrentProcessId()));
  ASSERT_TRUE(pipe.made()) << "CreateNamedPipe error " << GetLastError();
  const std::string huge = write("huge.json", "");
  {
    HANDLE file = CreateFileA(huge.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size{};
    size.QuadPart = (16 << 20) + 1;
    const bool grown = SetFilePointerEx(file, size, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    ASSERT_TRUE(grown);
  }
  // Keyframes go through the same check: here the scene's own directory.
  const std::string keyframesFromDirectory =
      write("directory-keyframes.json", R"({"devices": [{"index": 2, "class": "generic_tracker",
          "motion": {"type": "keyframes", "file": ".", "device": 2}}]})");

  expectRefusals({
      {pipe.name(), pipe.name() + ": cannot read the scene: not a regular file (a pipe)"},
      {scratchDirectory(),
       scratchDirectory() + ": cannot read the scene: not a regular file (a directory)"},
      {"NUL", "NUL: cannot read the scene: not a regular file (a character device)"},
      {huge, huge + ": cannot read the scene: larger than 16 MiB"},
      {keyframesFromDirectory, keyframesFromDirectory + ": devices[0].motion.file: cannot read " +
                                   directoryOf(keyframesFromDirectory) +
                                   "/.: not a regular file (a directory)"},
  });
}

}  // namespace
}  // namespace halvex_test
