// A scene for the simulated runtime: its devices, how each one moves and when
// it loses its pose, and the button events it sends. Times are seconds since
// the connection was made; positions metres; quaternions unit length.
#ifndef SIMVR_SCENE_SCENE_H
#define SIMVR_SCENE_SCENE_H

#include <simvr_scene/timelines.h>

#include <openvr.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace simvr::scene {

struct Vec3 {
  double x = 0.0, y = 0.0, z = 0.0;
};

struct Quat {
  double w = 1.0, x = 0.0, y = 0.0, z = 0.0;
};

struct Pose {
  Vec3 position;
  Quat orientation;
};

struct StaticMotion {
  Pose pose;
};

// Counter-clockwise seen from the tip of the axis, starting (phase 0) at the
// centre plus the radius along the first in-plane direction (see motion.cpp).
struct CircleMotion {
  Vec3 centre;
  double radius = 0.0;
  double period = 1.0;
  Vec3 axis{0.0, 1.0, 0.0};  // unit length
  double phase = 0.0;        // in turns
  Quat orientation;
};

// At `from` at phase 0, at `to` half a period later, eased so the device
// never jumps.
struct LineMotion {
  Vec3 from;
  Vec3 to;
  double period = 1.0;
  double phase = 0.0;  // in periods
  Quat orientation;
};

struct Keyframe {
  double time = 0.0;
  Pose pose;
};

// A recording's rows of one device, shared read-only by every device that
// replays them: one copy however many devices play one file.
using KeyframeRows = std::shared_ptr<const std::vector<Keyframe>>;

// A span of a recording's time, from <= t < to, in which a device's pose was
// not valid.
struct LostSpan {
  double from = 0.0;
  double to = 0.0;
};

class KeyframeStream;

// Times shifted so the first frame plays at 0; held at the ends unless looping.
struct KeyframeMotion {
  // The device's rows, held (non-empty, time non-decreasing); or, for a
  // recording too long to hold, the stream it is read from and the device
  // of its rows (keyframe_stream.h).
  KeyframeRows frames;
  std::shared_ptr<KeyframeStream> stream;
  uint32_t device = 0;
  // The recording's spans of pose loss for the device (#lost marks), held
  // for either kind; null: none.
  std::shared_ptr<const std::vector<LostSpan>> lost;
  bool loop = false;
  // true: the first frame plays at once; false: each frame plays at its own
  // time since connecting, as recorded (a device that appeared late does so again).
  bool shift = true;
};

// A turn back and forth about an axis of the room, on top of the path's
// orientation: angle(t) = amplitude * sin(2 pi t / period).
struct Sway {
  Vec3 axis{0.0, 1.0, 0.0};  // unit length
  double amplitudeDegrees = 0.0;
  double period = 1.0;
};

struct Motion {
  std::variant<StaticMotion, CircleMotion, LineMotion, KeyframeMotion> path;
  std::optional<Sway> sway;
};

// The pose is lost for from <= t < to; with `every` > 0 also in each interval
// shifted by a whole number of `every` after it.
struct LostInterval {
  double from = 0.0;
  double to = 0.0;
  double every = 0.0;
};

struct Device {
  uint32_t index = 0;
  vr::ETrackedDeviceClass deviceClass = vr::TrackedDeviceClass_Invalid;
  vr::ETrackedControllerRole role = vr::TrackedControllerRole_Invalid;
  std::string label;
  Motion motion;
  std::vector<LostInterval> poseLost;
  // When the device is there; empty: always. Elsewhere its slot is empty:
  // not connected, no class, no pose.
  std::vector<PresentInterval> present;
};

// Due at `time`, and with `every` > 0 again every `every` seconds after it.
struct Event {
  double time = 0.0;
  double every = 0.0;
  uint32_t device = 0;
  vr::EVREventType type = vr::VREvent_ButtonPress;
  vr::EVRButtonId button = vr::k_EButton_SteamVR_Trigger;
  // Where the device is at the event, in place of where its motion puts it:
  // a recorded press replays at exactly the recorded position.
  std::optional<Vec3> position;
};

class EventStream;

struct Scene {
  std::vector<Device> devices;
  std::vector<Event> events;
  // The event file's events when it is too long to hold (event_stream.h):
  // after `events` in the scene's order.
  std::shared_ptr<EventStream> eventStream;
  // Anything but None: every connection is refused with this error.
  vr::EVRInitError refusal = vr::VRInitError_None;
  // The hands passing from one device to another over time, on top of the
  // devices' roles (which hold from the start).
  std::vector<HandChange> leftHandChanges;
  std::vector<HandChange> rightHandChanges;
  // Not empty: the room is another monitor's stream at this URL, and the
  // devices and events above are not played.
  std::string remote;
  // The scene is played from this many seconds in: whatever it shows at
  // `from` is shown at once, and events due before then are not sent.
  double from = 0.0;
};

}  // namespace simvr::scene

#endif  // SIMVR_SCENE_SCENE_H
