// Turns a scene into what it shows at a moment: the state of every device
// index, which devices hold the two hand roles, and the events that have come
// due since the last look. A runtime serves that to its clients.
#ifndef SIMVR_SCENE_SCENE_ENGINE_H
#define SIMVR_SCENE_SCENE_ENGINE_H

#include <simvr_device_state/device_state.h>
#include <simvr_scene/prepared_device.h>
#include <simvr_scene/scene.h>

#include <openvr.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace simvr::scene {

// A frame covers every device index, each as a DeviceState.
using simvr::DeviceState;
using simvr::kDeviceCount;

struct Frame {
  std::array<DeviceState, kDeviceCount> devices{};
  vr::TrackedDeviceIndex_t leftHand = vr::k_unTrackedDeviceIndexInvalid;
  vr::TrackedDeviceIndex_t rightHand = vr::k_unTrackedDeviceIndexInvalid;
};

struct DueEvent {
  double time;          // when it was due (as the calls count time: from the scene's `from`)
  uint32_t sceneEvent;  // which of the scene's events
  vr::VREvent_t event;
  vr::TrackedDevicePose_t pose;  // the device's pose at `time`
};

using DeviceStates = std::array<DeviceState, kDeviceCount>;

// Occurrences of the scene's events are made one at a time, when taken: a
// scene of any number of repeating events costs a look only what it hands
// out. Everything a look needs is allocated when the engine is made, so
// frameAt, writePoses, writePresence and takeDueEvents never allocate and
// never throw. Each device is evaluated from constants prepared when the
// engine is made (prepared_device.h): a static device costs a copy, and the
// moving ones take their sines and cosines together (matricesAt).
class SceneEngine {
 public:
  // A repeating event more than this many occurrences behind (a client that
  // polls rarely) skips to the latest this many.
  static constexpr uint64_t kMaxCatchUp = 256;
  // One look hands out at most this many events.
  static constexpr size_t kMaxEventsPerLook = 1024;

  // Throws std::bad_alloc when the schedule does not fit in memory.
  explicit SceneEngine(Scene scene);

  // Times are seconds since the replay started: the scene is shown at
  // `seconds` plus its `from`.
  Frame frameAt(double seconds) const noexcept;

  // The parts of a frame, written into states a runtime keeps: only the
  // scene's device indices are written, the others are left as they are.
  // writePresence: class, connected and the hand roles; writePoses: pose
  // and validity.
  void writePresence(double seconds, DeviceStates &states, vr::TrackedDeviceIndex_t &leftHand,
                     vr::TrackedDeviceIndex_t &rightHand) const noexcept;
  // Not const: it keeps where it found each device's moment among its
  // pose-loss spans, to start there the next time.
  void writePoses(double seconds, DeviceStates &states) noexcept;
  // Whether presence (classes, connection, roles) ever changes over time: a
  // device that comes and goes, or a hand that passes. If not, a runtime
  // writes it once.
  bool presenceVaries() const noexcept { return presenceVaries_; }

  // The occurrences due at or before `seconds` and not yet taken, oldest
  // first (ties in the scene's order), at most `room` of them (and at most
  // kMaxEventsPerLook). Those that do not fit wait for a later look. The
  // answer lives until the next call.
  const std::vector<DueEvent> &takeDueEvents(double seconds,
                                             size_t room = kMaxEventsPerLook) noexcept;

 private:
  // The next occurrence of one event that has not been taken yet.
  struct Upcoming {
    double time;
    uint64_t occurrence;
    uint32_t event;
  };
  static bool later(const Upcoming &a, const Upcoming &b);
  double occurrenceTime(const Event &e, uint64_t occurrence) const;
  struct Prepared {
    uint32_t index;
    PreparedPoseLoss lost;
    size_t lossHint;  // see poseValidAt
  };
  vr::TrackedDevicePose_t poseOf(size_t device, double seconds) const noexcept;
  // An occurrence of `e` due at `time` (the scene's), handed out at `seconds`;
  // `device` its device's position in scene_.devices.
  DueEvent dueEvent(const Event &e, double time, double seconds, uint32_t sceneEvent,
                    size_t device) const noexcept;
  // The matrix of each of `motions` at `seconds` (matricesAt), a block of
  // kDeviceCount at a time: `use(i, matrix)` for motions[i].
  template <typename Use>
  static void forEachMatrix(const std::vector<PreparedMotion> &motions, double seconds,
                            Use use) noexcept;

  Scene scene_;
  double from_;                          // the scene's time at a call's time 0
  std::vector<Prepared> prepared_;       // per scene device, in the scene's order
  std::vector<PreparedMotion> motions_;  // likewise, side by side for matricesAt
  // The scene's moving devices (not fixed: a path or a sway), their motions
  // side by side for matricesAt and their positions in scene_.devices; and
  // the fixed ones' positions, whose matrix is copied.
  std::vector<PreparedMotion> movingMotions_;
  std::vector<uint32_t> movingDevices_;
  std::vector<uint32_t> fixedDevices_;
  // Decided at load: whether any device comes and goes, and whether any
  // loses its pose. Without either a pose call checks neither.
  bool devicesComeAndGo_ = false;
  bool posesGetLost_ = false;
  std::vector<uint32_t> deviceOfEvent_;              // position in scene_.devices, per event
  std::array<uint32_t, kDeviceCount> positionOf_{};  // in scene_.devices, per device index
  std::vector<Upcoming> upcoming_;                   // a min-heap on (time, event)
  std::vector<DueEvent> due_;                        // capacity kMaxEventsPerLook
  bool presenceVaries_ = false;
};

}  // namespace simvr::scene

#endif  // SIMVR_SCENE_SCENE_ENGINE_H
