#include "csv_writer.h"

#include <number_text/number_text.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace monitor {

CsvWriter::~CsvWriter() {
  if (file_ != nullptr) std::fclose(file_);
}

bool CsvWriter::open(std::string &error) {
  file_ = std::fopen(path_.c_str(), "w");
  if (file_ == nullptr) {
    error = "cannot write " + path_ + ": " + std::strerror(errno);
    return false;
  }
  std::fputs("time,device,x,y,z,qw,qx,qy,qz\n", file_);
  return true;
}

void CsvWriter::row(double time, uint32_t index, const Pose &p) {
  const double values[] = {p.x, p.y, p.z, p.qw, p.qx, p.qy, p.qz};
  const std::string start = number_text::fixed(time, 6);
  for (double value : values) {
    if (!std::isfinite(value)) {
      const std::string note =
          "# " + start + ": device " + std::to_string(index) + " has a pose that is not finite\n";
      std::fputs(note.c_str(), file_);
      return;
    }
  }
  std::string text = start + "," + std::to_string(index);
  for (double value : values) text += "," + number_text::general(value, 9);
  text += "\n";
  std::fputs(text.c_str(), file_);
}

bool CsvWriter::frame(const Frame &frame, std::string &) {
  if (file_ == nullptr) return true;
  std::vector<bool> written(kSlotCount, false);
  auto once = [&](const DeviceSample &device) {
    if (device.index >= kSlotCount || written[device.index]) return;
    written[device.index] = true;
    row(frame.time, device.index, device.pose);
  };
  for (const ControllerSample &controller : frame.controllers) once(controller.device);
  for (const TrackerSample &tracker : frame.trackers) once(tracker.device);
  for (const DeviceSample &device : frame.devices) once(device);
  // A session cut short still leaves every frame so far on disk.
  std::fflush(file_);
  return true;
}

bool CsvWriter::finish(std::string &error) {
  if (file_ == nullptr) return true;
  const bool failed = std::ferror(file_) != 0;
  const bool closeFailed = std::fclose(file_) != 0;
  file_ = nullptr;
  if (failed || closeFailed) {
    error = "writing " + path_ + " failed: " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace monitor
