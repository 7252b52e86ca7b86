#include "scene_recorder.h"

#include <openvr_names/device_class_names.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <limits>

namespace monitor {
namespace {

using Json = nlohmann::ordered_json;

bool finite(const Pose &p) {
  for (double v : {p.x, p.y, p.z, p.qw, p.qx, p.qy, p.qz}) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

double distanceSquared(const Pose &a, const Pose &b) {
  const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

// The device a press belongs to: the controller nearest it, else the nearest
// device shown; none when the frame shows no device with a finite place.
std::optional<uint32_t> deviceOfPress(const Frame &frame, const Pose &press) {
  std::optional<uint32_t> best;
  double bestDistance = std::numeric_limits<double>::infinity();
  auto consider = [&](const DeviceSample &device) {
    const double d = distanceSquared(device.pose, press);
    if (device.index < kSlotCount && d < bestDistance) {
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

// The scene's entry for the device in slot `index`: its class, label and role,
// its motion, and the intervals it was lost (one still open lasts until
// `lostUntil`).
Json deviceEntry(uint32_t index, const DeviceRecord &record, const std::string &keyframeName,
                 double lostUntil) {
  Json device;
  device["index"] = index;
  const char *className = vr_device_class::nameOf(record.deviceClass);
  // A scene lets only a controller hold a hand, as the library's lookups
  // found it holding one.
  if (!record.role.empty()) className = "controller";
  device["class"] = className != nullptr ? className : "tracking_reference";
  if (!record.label.empty()) device["label"] = record.label;
  if (!record.role.empty()) device["role"] = record.role;
  if (record.moved) {
    // At the recorded times: a device first shown late is replayed late.
    device["motion"] = {
        {"type", "keyframes"}, {"file", keyframeName}, {"device", index}, {"shift", false}};
  } else {  // never a finite pose: nothing to replay but the place
    device["motion"] = {{"type", "static"}, {"position", {0.0, 0.0, 0.0}}};
  }
  std::vector<DeviceRecord::Interval> lost = record.lost;
  if (record.lostSince) lost.push_back({*record.lostSince, lostUntil});
  if (!lost.empty()) {
    Json intervals = Json::array();
    for (const DeviceRecord::Interval &interval : lost) {
      intervals.push_back({{"from", interval.from}, {"to", interval.to}});
    }
    device["pose_lost"] = intervals;
  }
  return device;
}

}  // namespace

std::string keyframeFileOf(const std::string &scenePath) {
  return std::filesystem::path(scenePath).replace_extension(".csv").string();
}

SceneRecorder::SceneRecorder(std::string scenePath, double rate)
    : scene_(scenePath),
      keyframes_(keyframeFileOf(scenePath)),
      keyframeName_(std::filesystem::path(keyframeFileOf(scenePath)).filename().string()),
      period_(1.0 / rate) {}

bool SceneRecorder::open(std::string &error) {
  return keyframes_.open(error) && scene_.open(error);
}

bool SceneRecorder::connected(const Session &, std::string &) {
  // A library that never reached the loader leaves the guesses below.
  std::string unreachable;
  identity_ = RuntimeIdentity::attach(unreachable);
  return true;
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

bool SceneRecorder::frame(const Frame &frame, std::string &error) {
  note(frame);
  return keyframes_.frame(frame, error);
}

DeviceRecord *SceneRecorder::noteShown(const DeviceSample &device,
                                       vr::ETrackedDeviceClass deviceClass) {
  if (device.index >= kSlotCount) return nullptr;
  DeviceRecord &record = devices_[device.index];
  if (!record.shown) identify(device.index, record);
  record.shown = true;
  // Without the runtime's answer, what a slot was shown as beats what it was
  // only asked for as.
  if (!record.classReported && (record.deviceClass == vr::TrackedDeviceClass_Invalid ||
                                record.deviceClass == vr::TrackedDeviceClass_TrackingReference)) {
    record.deviceClass = deviceClass;
  }
  record.moved = record.moved || finite(device.pose);
  return &record;
}

void SceneRecorder::note(const Frame &frame) {
  anyFrame_ = true;
  lastTime_ = frame.time;
  for (const ControllerSample &controller : frame.controllers) {
    DeviceRecord *record = noteShown(controller.device, vr::TrackedDeviceClass_Controller);
    if (record != nullptr && record->role.empty()) {
      record->role = controller.left ? "left_hand" : "right_hand";
    }
  }
  for (const TrackerSample &tracker : frame.trackers) {
    const bool known = tracker.device.index < kSlotCount && devices_[tracker.device.index].shown;
    DeviceRecord *record = noteShown(tracker.device, vr::TrackedDeviceClass_GenericTracker);
    if (record == nullptr) continue;
    // Listed only now: it was not there from the start.
    if (!known && frame.number > 1) record->lost.push_back({0.0, frame.time});
    if (record->lostSince) {
      record->lost.push_back({*record->lostSince, frame.time});
      record->lostSince.reset();
    }
  }
  for (uint32_t index : frame.lost) {
    if (!devices_[index].lostSince) devices_[index].lostSince = frame.time;
  }
  for (const DeviceSample &device : frame.devices) {
    // Slot 0 is the headset; of another slot asked for, only its pose is known.
    noteShown(device, device.index == 0 ? vr::TrackedDeviceClass_HMD
                                        : vr::TrackedDeviceClass_TrackingReference);
  }
  for (const Pose &press : frame.presses) {
    const std::optional<uint32_t> device = deviceOfPress(frame, press);
    if (device && std::isfinite(press.x) && std::isfinite(press.y) && std::isfinite(press.z)) {
      presses_.push_back(PressRecord{frame.time, *device, press.x, press.y, press.z});
    }
  }
}

std::string SceneRecorder::sceneText() const {
  Json devices = Json::array();
  for (uint32_t index = 0; index < kSlotCount; ++index) {
    const DeviceRecord &record = devices_[index];
    if (record.shown) {
      devices.push_back(deviceEntry(index, record, keyframeName_, lastTime_ + period_));
    }
  }
  Json events = Json::array();
  for (const PressRecord &press : presses_) {
    events.push_back({{"time", press.time},
                      {"device", press.device},
                      {"type", "button_press"},
                      {"button", "trigger"},
                      {"position", {press.x, press.y, press.z}}});
  }
  Json scene;
  scene["description"] = "Recorded by halvex-monitor: poses in " + keyframeName_ +
                         ", trigger presses at the positions they were taken.";
  scene["devices"] = devices;
  if (!events.empty()) scene["events"] = events;
  return scene.dump(2) + "\n";
}

bool SceneRecorder::finish(std::string &error) {
  if (!anyFrame_) return true;
  // The poses are kept even when the scene cannot be written.
  std::string sceneError;
  const bool sceneWritten = scene_.append(sceneText(), sceneError);
  if (!keyframes_.finish(error)) return false;
  if (!sceneWritten) {
    error = sceneError;
    return false;
  }
  return scene_.commit(error);
}

}  // namespace monitor
