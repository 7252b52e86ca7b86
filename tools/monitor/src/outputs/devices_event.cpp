#include "outputs/devices_event.h"

#include <room_stream/schema.h>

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
  bool other = false;   // among the frame's slots only
  const char *role = nullptr;
};

}  // namespace

bool DevicesEvent::update(const Frame &frame) {
  std::array<Named, kSlotCount> named{};
  for (const ControllerSample &controller : frame.controllers) {
    Named &slot = named[controller.device.index];
    slot.named = slot.controller = true;
    slot.valid = !frame.invalid.test(controller.device.index);
    if (slot.role == nullptr) {
      slot.role = controller.left ? room_stream::kLeftHandRole : room_stream::kRightHandRole;
    }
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
  // The other slots with a device: a base station, a tracker never tracked.
  for (const room_stream::SlotPose &slot : frame.slots) {
    if (slot.index >= kSlotCount || named[slot.index].named) continue;
    named[slot.index].named = named[slot.index].other = true;
    named[slot.index].valid = slot.valid;
  }

  if (identity_ && frame.time - askedAt_ >= kAskedEvery) {
    known_.reset();
    askedAt_ = frame.time;
  }
  for (uint32_t index = 0; index < kSlotCount; ++index) {
    const Named &slot = named[index];
    room_stream::DeviceEntry &shown = next_[index];
    shown.named = slot.named;
    if (!slot.named) continue;
    shown.other = slot.other;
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
  room_stream::writeDevicesEvent(shown_, identity_.has_value(), json_);
  return true;
}

}  // namespace monitor
