// --record NAME.json: the session as a scene the simulated runtime replays.
// NAME.csv beside it holds the poses (the --csv format), NAME-events.csv the
// trigger presses as they were taken; the scene holds every device the
// runtime had connected with its class, the times it was there, the hand
// roles and when they passed from one device to another, and the intervals in
// which a tracker was lost. The keyframes and presses go to disk as they
// come, for as long as the disk has room; the scene is written at the end,
// in room kept for it from the start, and lists at most as many changes as
// a scene holds (replay_limits.h): later ones are left out, with a warning.
#ifndef HALVEX_MONITOR_SCENE_RECORDER_H
#define HALVEX_MONITOR_SCENE_RECORDER_H

#include <openvr.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <monitor/device_identity.h>

#include "outputs/csv_writer.h"
#include "outputs/frame_sink.h"
#include "platform/kept_file.h"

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
  bool holdsRole = false;      // held a hand at some time
  std::string role;            // the hand held from the start: "left_hand", "right_hand" or empty
  std::vector<Interval> lost;
  std::optional<double> lostSince;  // lost now, since then
  // When the runtime had a device connected in the slot; while `always`, in
  // every frame so far.
  bool always = true;
  std::vector<Interval> present;
  std::optional<double> presentSince;
};

// A hand passing to another device (or to none: `device` empty) at `time`.
struct RoleChange {
  double time;
  bool left;
  std::optional<uint32_t> device;
};

// The keyframe file beside a scene file: the same name with .csv for .json.
std::string keyframeFileOf(const std::string &scenePath);
// The event file beside a scene file: NAME-events.csv for NAME.json.
std::string eventFileOf(const std::string &scenePath);

class SceneRecorder : public FrameSink {
 public:
  SceneRecorder(std::string scenePath, double rate);

  OutputResult open() override;
  // Once connected, the runtime says which device is which (class, serial)
  // and which slots hold one, when the loader holds the library's connection.
  OutputResult connected(const Session &session) override;
  // The clocks at the start and the end, as '#' lines in both CSV files and
  // in the scene's description; skipped frames as '#' lines in the keyframes.
  OutputResult started(const ClockAnchor &start) override;
  OutputResult frame(const Frame &frame) override;
  OutputResult skipped(uint64_t first, uint64_t last) override;
  OutputResult ended(const RunEnd &end) override;
  // Writes the scene once the keyframes and events are in place; a run that
  // recorded no frame leaves existing files alone.
  OutputResult finish() override;

 private:
  // False with `error` set when the disk has no room left for the scene.
  bool note(const Frame &frame, std::string &error);
  // Whether the scene can list one more change (warns once when it cannot).
  bool roomForEntry();
  bool reserveSceneRoom(std::string &error);
  // The record of a device the frame shows as `deviceClass`; null for an
  // index beyond the slots or a slot the runtime has no device in.
  DeviceRecord *noteShown(const DeviceSample &device, vr::ETrackedDeviceClass deviceClass,
                          double time);
  void notePresence(const Frame &frame);
  void noteHands(const Frame &frame);
  bool writePresses(const Frame &frame, std::string &error);
  OutputResult noteEvents(const std::string &comment);
  void identify(uint32_t index, DeviceRecord &record) const;
  size_t timelineEntries() const;
  std::string sceneText() const;

  KeptFile scene_;
  CsvWriter keyframes_;
  KeptFile events_;
  std::string keyframeName_;  // as the scene names it: beside the scene
  std::string eventName_;
  double period_;
  std::optional<RuntimeIdentity> identity_;
  std::array<DeviceRecord, kSlotCount> devices_;
  std::array<std::optional<uint32_t>, 2> hands_;  // who holds left, right now
  std::vector<RoleChange> roleChanges_;
  size_t intervals_ = 0;  // lost and presence intervals closed so far
  bool timelineFull_ = false;
  size_t shownDevices_ = 0;
  // Room kept on the disk for the scene: a bound on its JSON, from what it
  // lists.
  static constexpr size_t kSceneBaseBytes = size_t{64} << 10;
  static constexpr size_t kTimelineEntryBytes = 160;
  static constexpr size_t kDeviceBytes = 1024;
  size_t sceneRoom_ = 0;
  std::string pressText_;  // a frame's presses, its capacity kept between frames
  double lastTime_ = 0.0;
  bool anyFrame_ = false;
  ClockAnchor start_{};
  std::optional<RunEnd> end_;
};

}  // namespace monitor

#endif  // HALVEX_MONITOR_SCENE_RECORDER_H
