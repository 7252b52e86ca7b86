// Recorded poses as CSV, the format scene keyframes read back:
// time,device,x,y,z,qw,qx,qy,qz with time in seconds since the run's start on
// the monotonic clock; '#' lines name the clocks at the start and the end and
// the frames skipped, and a #lost mark the devices of a frame whose pose is
// not valid.
#ifndef HALVEX_MONITOR_CSV_WRITER_H
#define HALVEX_MONITOR_CSV_WRITER_H

#include <bitset>
#include <string>
#include <vector>

#include "outputs/frame_sink.h"
#include "platform/kept_file.h"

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

  // "# start utc=... clock=... reading=... time=0.000000" below the header.
  OutputResult started(const ClockAnchor &start) override;

  // One row per device the frame shows with a valid pose, each device index
  // once, and one #lost mark naming those without (lost_marks.h), in one
  // write. A pose that is not finite can't be replayed, so it becomes a
  // comment line instead. Fails when the write failed (a full disk, a file
  // too large for its file system). The first frame warns on standard error
  // when the disk will not hold an hour of frames like it.
  OutputResult frame(const Frame &frame) override;

  // "# skipped first=F last=L count=C" where the grid skipped frames.
  OutputResult skipped(uint64_t first, uint64_t last) override;

  // "# end utc=... time=S": the clocks after the last frame, to see how far
  // they drifted apart.
  OutputResult ended(const RunEnd &end) override;

  // Renames the recording into place, cut back to its last whole frame after a
  // failed write. A run that recorded no frame leaves an existing file alone.
  OutputResult finish() override;

  // Whether device `index` has had a row written.
  bool hasRows(uint32_t index) const { return index < kSlotCount && rows_.test(index); }

 private:
  OutputResult note(const std::string &comment);

  KeptFile file_;
  double rate_;
  std::string text_;                   // the frame being written, its capacity kept between frames
  std::vector<uint32_t> lostIndices_;  // a frame's #lost mark, its capacity kept
  std::bitset<kSlotCount> rows_;
  bool anyFrame_ = false;
  MonotonicClock::time_point origin_{};
};

}  // namespace monitor

#endif  // HALVEX_MONITOR_CSV_WRITER_H
