#include "devices_event.h"

#include <escaped_text/escaped_text.h>
#include <nlohmann/json.hpp>

#include <string_view>

namespace monitor {
namespace {

constexpr double kAskedEvery = 1.0;  // seconds

// What a frame says of a slot: whether it names it, with which role and kind.
struct Named {
  bool named = false;
  bool valid = false;
  bool controller = false;
  bool tracker = false;
  bool listed = false;  // among the frame's trackers, so of valid pose
  const char *role = nullptr;
};

}  // namespace

bool DevicesEvent::update(const Frame &frame) {
  std::array<Named, kSlotCount> named{};
  for (const ControllerSample &controller : frame.controllers) {
    Named &slot = named[controller.device.index];
    slot.named = slot.controller = true;
    slot.valid = !frame.invalid.test(controller.device.index);
    if (slot.role == nullptr) slot.role = controller.left ? "left_hand" : "right_hand";
  }
  for (const TrackerSample &tracker : frame.trackers) {
    if (tracker.device.index >= kSlotCount) continue;
    Named &slot = named[tracker.device.index];
    slot.named = slot.valid = slot.tracker = slot.listed = true;
  }
  for (uint32_t index : frame.lost) {
    if (index >= kSlotCount) continue;
    named[index].named = named[index].tracker = true;
  }
  for (const DeviceSample &device : frame.devices) {
    if (device.index >= kSlotCount || named[device.index].named) continue;
    named[device.index].named = true;
    named[device.index].valid = !frame.invalid.test(device.index);
  }

  if (identity_ && frame.time - askedAt_ >= kAskedEvery) {
    known_.reset();
    askedAt_ = frame.time;
  }
  for (uint32_t index = 0; index < kSlotCount; ++index) {
    const Named &slot = named[index];
    Shown &shown = next_[index];
    shown.named = slot.named;
    if (!slot.named) continue;
    bool connected = true;
    bool valid = slot.valid;
    shown.className.clear();
    shown.serial.clear();
    if (identity_) {
      Asked &asked = asked_[index];
      if (!known_[index]) {
        const DeviceIdentity identity = identity_->device(index);
        asked.deviceClass = identity.deviceClass;
        asked.className = deviceClassName(identity.deviceClass);
        asked.serial = identity.serial;
        asked.connected = identity_->connected(index);
        known_[index] = true;
      }
      connected = asked.connected;
      // The library lists every generic tracker of valid pose: one missing has none.
      if (asked.deviceClass == vr::TrackedDeviceClass_GenericTracker) valid = slot.listed;
      shown.className = asked.className;
      shown.serial = asked.serial;
    } else if (slot.controller || slot.tracker) {
      shown.className = slot.controller ? "controller" : "generic_tracker";
    }
    shown.role = slot.role;
    shown.connected = connected;
    // Any other slot's pose is valid as the runtime says (Frame::invalid),
    // and while its device is connected.
    shown.valid = valid && connected;
  }
  if (!json_.empty() && next_ == shown_) return false;
  shown_.swap(next_);
  makeJson();
  return true;
}

bool DevicesEvent::Shown::operator==(const Shown &other) const {
  if (named != other.named) return false;
  if (!named) return true;
  const auto sameRole = role == nullptr || other.role == nullptr
                            ? role == other.role
                            : std::string_view(role) == other.role;
  return sameRole && className == other.className && serial == other.serial &&
         connected == other.connected && valid == other.valid;
}

void DevicesEvent::makeJson() {
  nlohmann::ordered_json devices = nlohmann::ordered_json::array();
  for (uint32_t index = 0; index < kSlotCount; ++index) {
    const Shown &shown = shown_[index];
    if (!shown.named) continue;
    nlohmann::ordered_json device;
    device["index"] = index;
    if (!shown.className.empty()) device["class"] = shown.className;
    if (identity_) device["serial"] = shown.serial;
    device["role"] = shown.role == nullptr ? nlohmann::ordered_json() : shown.role;
    if (identity_) device["connected"] = shown.connected;
    device["valid"] = shown.valid;
    devices.push_back(std::move(device));
  }
  nlohmann::ordered_json event;
  event["devices"] = std::move(devices);
  // A serial's bytes that are not UTF-8 become U+FFFD; its controls and
  // other hidden characters are \u escapes, which read back the same.
  json_ = escaped_text::jsonEscaped(
      event.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

}  // namespace monitor
