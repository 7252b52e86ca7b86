// A recording (keyframe or event CSV) opened once and read at any offset: the
// replay reads a long recording in blocks as the replayed time reaches them,
// through the descriptor it checked when the scene was loaded. Each file
// carries its identity, so one file named many ways is read once.
#ifndef SIMVR_SCENE_RECORDING_FILE_H
#define SIMVR_SCENE_RECORDING_FILE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace simvr::scene {

class RecordingFile {
 public:
  virtual ~RecordingFile() = default;
  // Which file this is, whatever name it was opened by: the device and inode
  // (POSIX), the volume serial number and file index (Windows); for text
  // held in memory, the name it was given.
  virtual const std::string &identity() const = 0;
  // Its size when it was opened.
  virtual uint64_t size() const = 0;
  // Reads `length` bytes at `offset` into `buffer`; fewer (set in `got`)
  // only at the end of the file. False with `error` set when the read fails.
  virtual bool readAt(uint64_t offset, char *buffer, size_t length, size_t &got,
                      std::string &error) const = 0;
};

// Opens a recording at `path`; null with `error` set ("No such file or
// directory", "not a regular file (a FIFO)") when it cannot be.
using RecordingOpener =
    std::function<std::unique_ptr<RecordingFile>(const std::string &path, std::string &error)>;

// A regular file from the file system, opened for reading (regular_file_*.cpp).
std::unique_ptr<RecordingFile> openRecordingFile(const std::string &path, std::string &error);

// Text held in memory as a recording named `name` (recording_in_memory.cpp).
std::unique_ptr<RecordingFile> recordingInMemory(std::string name, std::string text);

// Hands the whole of `file` to `reader` in pieces (`reader.take(bytes,
// error)`, then `reader.finish(error)`); `inFile` tells a problem in the file
// ("line N: ...") from one reading it.
template <typename Reader>
bool readThrough(const RecordingFile &file, Reader &reader, std::string &error, bool &inFile) {
  inFile = false;
  std::vector<char> buffer(size_t{1} << 16);
  uint64_t offset = 0;
  while (true) {
    size_t got = 0;
    if (!file.readAt(offset, buffer.data(), buffer.size(), got, error)) return false;
    if (got == 0) break;
    offset += got;
    if (!reader.take(std::string_view(buffer.data(), got), error)) {
      inFile = true;
      return false;
    }
  }
  inFile = true;
  return reader.finish(error);
}

// A line after the header that no reader takes a row from: empty, or a
// comment ('#', anywhere in the file).
inline bool isPassedOver(std::string_view line) { return line.empty() || line.front() == '#'; }

// Reads the block of `bytes` at `offset` whole into `text` (room for at least
// `bytes`) and hands `onLine` each of its lines, without its line end, that
// is not passed over (isPassedOver); `onLine` returns false to stop there.
// False only when the block did not read whole.
template <typename OnLine>
bool forEachLineOfBlock(const RecordingFile &file, uint64_t offset, size_t bytes, char *text,
                        OnLine onLine) {
  size_t got = 0;
  std::string error;
  if (!file.readAt(offset, text, bytes, got, error) || got != bytes) return false;
  std::string_view rest(text, bytes);
  while (!rest.empty()) {
    const size_t newline = rest.find('\n');
    std::string_view line = rest.substr(0, newline);
    rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (isPassedOver(line)) continue;
    if (!onLine(line)) break;
  }
  return true;
}

}  // namespace simvr::scene

#endif  // SIMVR_SCENE_RECORDING_FILE_H
