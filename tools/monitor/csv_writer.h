// Recorded poses as CSV, the format scene keyframes read back:
// time,device,x,y,z,qw,qx,qy,qz with time in seconds since connecting.
#ifndef HALVEX_MONITOR_CSV_WRITER_H
#define HALVEX_MONITOR_CSV_WRITER_H

#include <cstdio>
#include <string>
#include <utility>

#include "frame_sink.h"

namespace monitor {

class CsvWriter : public FrameSink {
 public:
  explicit CsvWriter(std::string path) : path_(std::move(path)) {}
  ~CsvWriter() override;
  CsvWriter(const CsvWriter &) = delete;
  CsvWriter &operator=(const CsvWriter &) = delete;

  // Creates the file and writes the header; false with `error` set on failure.
  bool open(std::string &error) override;

  // One row per device the frame shows, each device index once. A pose that
  // is not finite can't be replayed, so it becomes a comment line instead.
  bool frame(const Frame &frame, std::string &error) override;

  // Flushes and closes; false with `error` set when anything failed to write.
  bool finish(std::string &error) override;

 private:
  void row(double time, uint32_t index, const Pose &pose);

  std::string path_;
  std::FILE *file_ = nullptr;
};

}  // namespace monitor

#endif  // HALVEX_MONITOR_CSV_WRITER_H
