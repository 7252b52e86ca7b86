// Recorded poses as CSV, the format scene keyframes read back:
// time,device,x,y,z,qw,qx,qy,qz with time in seconds since connecting.
#ifndef HALVEX_MONITOR_CSV_WRITER_H
#define HALVEX_MONITOR_CSV_WRITER_H

#include <string>

#include "frame_sink.h"
#include "kept_file.h"

namespace monitor {

// The warning a recording of `bytesPerFrame` at `rate` gets when `roomLeft`
// bytes will not hold an hour of it, one line; empty when they will.
std::string diskWarning(const std::string &path, unsigned long long bytesPerFrame, double rate,
                        unsigned long long roomLeft);

class CsvWriter : public FrameSink {
 public:
  // Written as long as the disk has room, at `rate` frames a second.
  CsvWriter(std::string path, double rate) : file_(std::move(path)), rate_(rate) {}

  // Creates the temporary file beside the target and writes the header.
  OutputResult open() override;

  // One row per device the frame shows, each device index once, in one
  // write. A pose that is not finite can't be replayed, so it becomes a
  // comment line instead. Fails when the write failed (a full disk, a file
  // too large for its file system). The first frame warns on standard error
  // when the disk will not hold an hour of frames like it.
  OutputResult frame(const Frame &frame) override;

  // Renames the recording into place, cut back to its last whole frame after a
  // failed write. A run that recorded no frame leaves an existing file alone.
  OutputResult finish() override;

 private:
  KeptFile file_;
  double rate_;
  std::string text_;  // the frame being written, its capacity kept between frames
  bool anyFrame_ = false;
};

}  // namespace monitor

#endif  // HALVEX_MONITOR_CSV_WRITER_H
