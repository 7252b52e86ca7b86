#include "outputs/scene_recorder.h"

#include <openvr_names/device_class_names.h>
#include <recording_format/event_format.h>
#include <recording_format/replay_limits.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

namespace monitor {
namespace {

using Json = nlohmann::ordered_json;

double distanceSquared(const Pose &a, const Pose &b) {
  const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

// The device a press belongs to: the controller nearest it, else the nearest
// device shown; none when the frame shows no recorded device with a finite
// place.
std::optional<uint32_t> deviceOfPress(const Frame &frame, const Pose &press,
                                      const std::array<DeviceRecord, kSlotCount> &devices) {
  std::optional<uint32_t> best;
  double bestDistance = std::numeric_limits<double>::infinity();
  auto consider = [&](const DeviceSample &device) {
    const double d = distanceSquared(device.pose, press);
    if (device.index < kSlotCount && devices[device.index].shown && d < bestDistance) {
      bestDistance = d;
      best = device.index;
    }
  };
  for (const ControllerSample &controller : frame.controllers) consider(controller.device);
  if (best) return best;
  for (const TrackerSample &tracker : frame.trackers) consider(tracker.device);
  for (const DeviceSample &device : frame.devices) consider(device);
  return best;
}

// Intervals as the scene lists them, one still open lasting until `until`.
Json intervalList(std::vector<DeviceRecord::Interval> intervals, std::optional<double> openSince,
                  double until) {
  if (openSince) intervals.push_back({*openSince, until});
  Json list = Json::array();
  for (const DeviceRecord::Interval &interval : intervals) {
    list.push_back({{"from", interval.from}, {"to", interval.to}});
  }
  return list;
}

const char *handName(bool left) { return left ? "left_hand" : "right_hand"; }

// The scene's entry for the device in slot `index`: its class, label and role,
// its motion, when it was there and the intervals it was lost (one still open
// lasts until `until`).
Json deviceEntry(uint32_t index, const DeviceRecord &record, bool moved,
                 const std::string &keyframeName, double until) {
  Json device;
  device["index"] = index;
  const char *className = vr_device_class::nameOf(record.deviceClass);
  // A scene lets only a controller hold a hand, as the library's lookups
  // found it holding one.
  if (record.holdsRole) className = "controller";
  device["class"] = className != nullptr ? className : "tracking_reference";
  if (!record.label.empty()) device["label"] = record.label;
  if (!record.role.empty()) device["role"] = record.role;
  if (moved) {
    // At the recorded times: a device first shown late is replayed late.
    device["motion"] = {
        {"type", "keyframes"}, {"file", keyframeName}, {"device", index}, {"shift", false}};
  } else {  // never a finite pose: nothing to replay but the place
    device["motion"] = {{"type", "static"}, {"position", {0.0, 0.0, 0.0}}};
  }
  // There at the end: there for the rest of a longer replay, as a keyframe
  // motion holds its last pose.
  if (!record.always) {
    device["present"] =
        intervalList(record.present, record.presentSince, replay_limits::kMaxSeconds);
  }
  if (!record.lost.empty() || record.lostSince) {
    device["pose_lost"] = intervalList(record.lost, record.lostSince, until);
  }
  return device;
}

// Which clocks the times count on, for the scene's description, which every
// version of the simulated runtime takes as free text.
std::string clockDescription(const ClockAnchor &start, const std::optional<RunEnd> &end) {
  std::string text =
      "Times are seconds on " + std::string(monotonicClockName()) +
      " since the first frame's slot; clocks: " + anchorText("start", start, start.monotonic);
  if (end) {
    text += "; " + anchorText("end", end->clocks, start.monotonic) +
            "; frames skipped=" + std::to_string(end->skipped) + " of " +
            std::to_string(end->slots);
  }
  return text + ".";
}

}  // namespace

std::string keyframeFileOf(const std::string &scenePath) {
  return std::filesystem::path(scenePath).replace_extension(".csv").string();
}

std::string eventFileOf(const std::string &scenePath) {
  std::filesystem::path path(scenePath);
  const std::string stem = path.stem().string();
  return path.replace_filename(stem + "-events.csv").string();
}

SceneRecorder::SceneRecorder(std::string scenePath, double rate)
    : scene_(scenePath, replay_limits::kMaxSceneFileBytes),
      keyframes_(keyframeFileOf(scenePath), rate),
      events_(eventFileOf(scenePath)),
      keyframeName_(std::filesystem::path(keyframeFileOf(scenePath)).filename().string()),
      eventName_(std::filesystem::path(eventFileOf(scenePath)).filename().string()),
      period_(1.0 / rate) {}

OutputResult SceneRecorder::open() {
  if (OutputResult opened = keyframes_.open(); !opened.goesOn()) return opened;
  std::string error;
  if (!events_.open(error) || !scene_.open(error) ||
      !events_.append(std::string(event_format::kHeader) + "\n", error) ||
      !reserveSceneRoom(error)) {
    const bool refused = events_.refused() || scene_.refused();
    return refused ? OutputResult::refusal(error) : OutputResult::failure(error);
  }
  events_.markComplete();
  return OutputResult::goOn();
}

// The scene is written at the end, when the disk may have filled: the room
// it will take is kept from the start, and more as its lists grow. A disk
// too full for that ends the recording while the scene still fits.
bool SceneRecorder::reserveSceneRoom(std::string &error) {
  const size_t needed =
      kSceneBaseBytes + timelineEntries() * kTimelineEntryBytes + shownDevices_ * kDeviceBytes;
  if (needed <= sceneRoom_) return true;
  const size_t room = std::min(std::max(needed, 2 * sceneRoom_), replay_limits::kMaxSceneFileBytes);
  if (!scene_.reserve(room, error)) {
    error = "stopped recording: " + error +
            " (the recording keeps the frames up to here, and its scene)";
    return false;
  }
  sceneRoom_ = room;
  return true;
}

OutputResult SceneRecorder::connected(const Session &) {
  // A library that never reached the loader leaves the guesses below.
  std::string unreachable;
  identity_ = RuntimeIdentity::attach(unreachable);
  return OutputResult::goOn();
}

void SceneRecorder::identify(uint32_t index, DeviceRecord &record) const {
  if (!identity_) return;
  const DeviceIdentity identity = identity_->device(index);
  if (vr_device_class::nameOf(identity.deviceClass) != nullptr) {
    record.deviceClass = static_cast<vr::ETrackedDeviceClass>(identity.deviceClass);
    record.classReported = true;
  }
  record.label = sceneLabel(identity.serial);
}

OutputResult SceneRecorder::noteEvents(const std::string &comment) {
  std::string error;
  if (!events_.append("# " + comment + "\n", error)) {
    return error.empty() ? OutputResult::goOn() : OutputResult::failure(error);
  }
  events_.markComplete();
  return OutputResult::goOn();
}

OutputResult SceneRecorder::started(const ClockAnchor &start) {
  start_ = start;
  if (OutputResult noted = keyframes_.started(start); !noted.goesOn()) return noted;
  return noteEvents(anchorText("start", start, start.monotonic));
}

OutputResult SceneRecorder::skipped(uint64_t first, uint64_t last) {
  return keyframes_.skipped(first, last);
}

OutputResult SceneRecorder::ended(const RunEnd &end) {
  end_ = end;
  if (OutputResult noted = keyframes_.ended(end); !noted.goesOn()) return noted;
  return noteEvents(anchorText("end", end.clocks, start_.monotonic));
}

OutputResult SceneRecorder::frame(const Frame &frame) {
  std::string error;
  if (!note(frame, error)) return OutputResult::failure(error);
  if (OutputResult written = keyframes_.frame(frame); !written.goesOn()) return written;
  if (!writePresses(frame, error)) return OutputResult::failure(error);
  return OutputResult::goOn();
}

DeviceRecord *SceneRecorder::noteShown(const DeviceSample &device,
                                       vr::ETrackedDeviceClass deviceClass, double time) {
  if (device.index >= kSlotCount) return nullptr;
  // An empty slot (asked for with --device, or a device switched off) is
  // recorded only while the runtime has a device there.
  if (identity_ && !identity_->connected(device.index)) return nullptr;
  DeviceRecord &record = devices_[device.index];
  if (!record.shown) {
    ++shownDevices_;
    identify(device.index, record);
    // Shown first later on: it was not there from the start.
    if (anyFrame_) {
      record.always = false;
      record.presentSince = time;
    } else {
      record.presentSince = 0.0;
    }
  }
  record.shown = true;
  // Without the runtime's answer, what a slot was shown as beats what it was
  // only asked for as.
  if (!record.classReported && (record.deviceClass == vr::TrackedDeviceClass_Invalid ||
                                record.deviceClass == vr::TrackedDeviceClass_TrackingReference)) {
    record.deviceClass = deviceClass;
  }
  return &record;
}

void SceneRecorder::notePresence(const Frame &frame) {
  if (!identity_) return;
  for (uint32_t index = 0; index < kSlotCount; ++index) {
    DeviceRecord &record = devices_[index];
    if (!record.shown) continue;
    const bool here = identity_->connected(index);
    if (here && !record.presentSince) {
      record.presentSince = frame.time;
    } else if (!here && record.presentSince && roomForEntry()) {
      record.present.push_back({*record.presentSince, frame.time});
      record.presentSince.reset();
      record.always = false;
      ++intervals_;
    }
  }
}

void SceneRecorder::noteHands(const Frame &frame) {
  std::array<std::optional<uint32_t>, 2> now;
  for (const ControllerSample &controller : frame.controllers) {
    const uint32_t index = controller.device.index;
    if (index < kSlotCount && devices_[index].shown) now[controller.left ? 0 : 1] = index;
  }
  for (size_t hand = 0; hand < 2; ++hand) {
    if (now[hand]) devices_[*now[hand]].holdsRole = true;
  }
  if (!anyFrame_) {
    // Held from the start: the device's role, unless it holds both.
    const bool oneHoldsBoth = now[0] && now[0] == now[1];
    for (size_t hand = 0; hand < 2; ++hand) {
      if (!now[hand]) continue;
      if (oneHoldsBoth && hand == 1) {
        if (roomForEntry()) roleChanges_.push_back({0.0, false, now[hand]});
      } else {
        devices_[*now[hand]].role = handName(hand == 0);
      }
    }
  } else {
    for (size_t hand = 0; hand < 2; ++hand) {
      if (now[hand] != hands_[hand] && roomForEntry()) {
        roleChanges_.push_back({frame.time, hand == 0, now[hand]});
      }
    }
  }
  hands_ = now;
}

size_t SceneRecorder::timelineEntries() const {
  size_t open = 0;
  for (const DeviceRecord &record : devices_) open += record.lostSince ? 1 : 0;
  return roleChanges_.size() + intervals_ + open;
}

bool SceneRecorder::note(const Frame &frame, std::string &error) {
  for (const ControllerSample &controller : frame.controllers) {
    noteShown(controller.device, vr::TrackedDeviceClass_Controller, frame.time);
  }
  for (const TrackerSample &tracker : frame.trackers) {
    const bool known = tracker.device.index < kSlotCount && devices_[tracker.device.index].shown;
    DeviceRecord *record =
        noteShown(tracker.device, vr::TrackedDeviceClass_GenericTracker, frame.time);
    if (record == nullptr) continue;
    // Listed only now: it was not there from the start.
    if (!known && anyFrame_ && roomForEntry()) {
      record->lost.push_back({0.0, frame.time});
      ++intervals_;
    }
    if (record->lostSince) {
      record->lost.push_back({*record->lostSince, frame.time});
      record->lostSince.reset();
      ++intervals_;
    }
  }
  for (uint32_t index : frame.lost) {
    if (index < kSlotCount && devices_[index].shown && !devices_[index].lostSince &&
        roomForEntry()) {
      devices_[index].lostSince = frame.time;
    }
  }
  for (const DeviceSample &device : frame.devices) {
    // Slot 0 is the headset; of another slot asked for, only its pose is known.
    noteShown(
        device,
        device.index == 0 ? vr::TrackedDeviceClass_HMD : vr::TrackedDeviceClass_TrackingReference,
        frame.time);
  }
  notePresence(frame);
  noteHands(frame);
  anyFrame_ = true;
  lastTime_ = frame.time;
  return reserveSceneRoom(error);
}

bool SceneRecorder::roomForEntry() {
  if (timelineEntries() < replay_limits::kMaxTimelineEntries) return true;
  if (!timelineFull_) {
    timelineFull_ = true;
    std::fprintf(stderr,
                 "halvex-monitor: warning: %s lists the first %zu role changes, presence and "
                 "pose-loss intervals, the most a scene holds; later ones are left out (the "
                 "recording goes on)\n",
                 scene_.path().c_str(), replay_limits::kMaxTimelineEntries);
  }
  return false;
}

bool SceneRecorder::writePresses(const Frame &frame, std::string &error) {
  pressText_.clear();
  for (const Pose &press : frame.presses) {
    const std::optional<uint32_t> device = deviceOfPress(frame, press, devices_);
    if (device && std::isfinite(press.x) && std::isfinite(press.y) && std::isfinite(press.z)) {
      event_format::appendRow(
          pressText_, {frame.time, *device, "button_press", "trigger", press.x, press.y, press.z});
    }
  }
  if (pressText_.empty()) return true;
  if (!events_.append(pressText_, error)) return false;
  events_.markComplete();
  return true;
}

std::string SceneRecorder::sceneText() const {
  const double until = lastTime_ + period_;
  Json devices = Json::array();
  for (uint32_t index = 0; index < kSlotCount; ++index) {
    const DeviceRecord &record = devices_[index];
    if (record.shown) {
      devices.push_back(
          deviceEntry(index, record, keyframes_.hasRows(index), keyframeName_, until));
    }
  }
  Json changes = Json::array();
  for (const RoleChange &change : roleChanges_) {
    Json entry = {{"time", change.time}, {"role", handName(change.left)}};
    if (change.device) entry["device"] = *change.device;
    changes.push_back(entry);
  }
  Json scene;
  scene["description"] = "Recorded by halvex-monitor: poses in " + keyframeName_ +
                         ", trigger presses in " + eventName_ +
                         " at the positions they were taken. " + clockDescription(start_, end_);
  scene["devices"] = devices;
  if (!changes.empty()) scene["role_changes"] = changes;
  scene["event_file"] = eventName_;
  return scene.dump(2) + "\n";
}

OutputResult SceneRecorder::finish() {
  if (!anyFrame_) return OutputResult::goOn();
  // The poses and presses are kept even when the scene cannot be written.
  std::string sceneError;
  const bool sceneWritten = scene_.append(sceneText(), sceneError);
  if (OutputResult kept = keyframes_.finish(); !kept.goesOn()) return kept;
  std::string error;
  if (!events_.commit(error)) return OutputResult::failure(error);
  if (!sceneWritten) return OutputResult::failure(sceneError);
  if (!scene_.commit(error)) return OutputResult::failure(error);
  return OutputResult::goOn();
}

}  // namespace monitor
