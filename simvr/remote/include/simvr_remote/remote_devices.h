// Which device is which in another monitor's room: its stream's `devices`
// event (docs/streaming.md), the class, serial number, connection and pose
// validity of each slot its frames name, for a runtime to serve beside the
// frames' poses.
#ifndef SIMVR_REMOTE_REMOTE_DEVICES_H
#define SIMVR_REMOTE_REMOTE_DEVICES_H

#include <simvr_device_state/device_state.h>
#include <simvr_remote/remote_frame.h>

#include <openvr.h>

#include <array>
#include <string>
#include <string_view>

namespace simvr::remote {

struct RemoteDevice {
  bool named = false;  // the event lists the slot; the rest holds only then
  bool hasClass = false;
  vr::ETrackedDeviceClass deviceClass = vr::TrackedDeviceClass_Invalid;
  bool hasSerial = false;
  std::string serial;
  bool hasConnected = false;
  bool connected = false;
  bool valid = false;
};

using RemoteDevices = std::array<RemoteDevice, kDeviceCount>;

// Reads one `devices` event's JSON into `devices` (every slot reset first).
// False, with `error` saying where, when it is not such an event.
bool parseRemoteDevices(std::string_view json, RemoteDevices &devices, std::string &error);

// The frame's slots as the event says: class and connection where it names
// them, a pose valid only where it says so too.
void applyRemoteDevices(const RemoteDevices &devices, RemoteFrame &frame);

}  // namespace simvr::remote

#endif  // SIMVR_REMOTE_REMOTE_DEVICES_H
