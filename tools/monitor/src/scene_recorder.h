// --record NAME.json: the session as a scene the simulated runtime replays.
// NAME.csv beside it holds the poses (the --csv format); the scene holds every
// device shown with its class and hand role, the intervals in which a tracker
// was lost, and every trigger press as an event at the position it was taken.
#ifndef HALVEX_MONITOR_SCENE_RECORDER_H
#define HALVEX_MONITOR_SCENE_RECORDER_H

#include <openvr.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <monitor/device_identity.h>

#include "csv_writer.h"
#include "frame_sink.h"
#include "kept_file.h"

namespace monitor {

// What the recording knows of one device slot; its scene entry is made from it.
struct DeviceRecord {
  struct Interval {
    double from, to;
  };
  bool shown = false;
  vr::ETrackedDeviceClass deviceClass = vr::TrackedDeviceClass_Invalid;
  bool classReported = false;  // the runtime's own answer, not a guess from what it was shown as
  std::string label;           // the serial the runtime reports, as a scene label
  std::string role;            // "left_hand", "right_hand" or empty
  std::vector<Interval> lost;
  std::optional<double> lostSince;  // lost now, since then
  bool moved = false;               // has a finite pose row in the CSV
};

struct PressRecord {
  double time;
  uint32_t device;  // the controller nearest the press
  double x, y, z;
};

// The keyframe file beside a scene file: the same name with .csv for .json.
std::string keyframeFileOf(const std::string &scenePath);

class SceneRecorder : public FrameSink {
 public:
  SceneRecorder(std::string scenePath, double rate);

  bool open(std::string &error) override;
  // Once connected, the runtime says which device is which (class, serial),
  // when the loader holds the library's connection.
  bool connected(const Session &session, std::string &error) override;
  bool frame(const Frame &frame, std::string &error) override;
  // Writes the scene once the keyframes are in place; a run that recorded no
  // frame leaves existing files alone.
  bool finish(std::string &error) override;

 private:
  void note(const Frame &frame);
  // The record of a device the frame shows as `deviceClass`; null for an
  // index beyond the slots.
  DeviceRecord *noteShown(const DeviceSample &device, vr::ETrackedDeviceClass deviceClass);
  void identify(uint32_t index, DeviceRecord &record) const;
  std::string sceneText() const;

  KeptFile scene_;
  CsvWriter keyframes_;
  std::string keyframeName_;  // as the scene names it: beside the scene
  double period_;
  std::optional<RuntimeIdentity> identity_;
  std::array<DeviceRecord, kSlotCount> devices_;
  std::vector<PressRecord> presses_;
  double lastTime_ = 0.0;
  bool anyFrame_ = false;
};

}  // namespace monitor

#endif  // HALVEX_MONITOR_SCENE_RECORDER_H
