// Recorded poses as CSV, the format scene keyframes read back:
// time,device,x,y,z,qw,qx,qy,qz with time in seconds since connecting.
#ifndef HALVEX_MONITOR_CSV_WRITER_H
#define HALVEX_MONITOR_CSV_WRITER_H

#include <cstdio>
#include <string>

#include "frame_sampler.h"

namespace monitor {

class CsvWriter {
 public:
  CsvWriter() = default;
  ~CsvWriter();
  CsvWriter(const CsvWriter &) = delete;
  CsvWriter &operator=(const CsvWriter &) = delete;

  // Creates the file and writes the header; false with `error` set on failure.
  bool open(const std::string &path, std::string &error);
  bool isOpen() const { return file_ != nullptr; }

  // One row per device the frame shows, each device index once. A pose that
  // is not finite can't be replayed, so it becomes a comment line instead.
  void write(const Frame &frame);

  // Flushes and closes; false with `error` set when anything failed to write.
  bool close(std::string &error);

 private:
  void row(double time, uint32_t index, const Pose &pose);

  std::string path_;
  std::FILE *file_ = nullptr;
};

}  // namespace monitor

#endif  // HALVEX_MONITOR_CSV_WRITER_H
