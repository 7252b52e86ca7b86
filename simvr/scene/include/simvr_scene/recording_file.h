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

// Text held in memory as a recording named `name`.
std::unique_ptr<RecordingFile> recordingInMemory(std::string name, std::string text);

}  // namespace simvr::scene

#endif  // SIMVR_SCENE_RECORDING_FILE_H
