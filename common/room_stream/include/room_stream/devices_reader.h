// Which device is which in another monitor's room: its stream's `devices`
// event (docs/streaming.md), the class, serial number, connection and pose
// validity of each slot its frames name, for a runtime to serve beside the
// frames' poses.
#ifndef ROOM_STREAM_DEVICES_READER_H
#define ROOM_STREAM_DEVICES_READER_H

#include <room_stream/frame_reader.h>
#include <simvr_device_state/device_state.h>

#include <openvr.h>

#include <array>
#include <string>
#include <string_view>

namespace room_stream {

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

// Reads one `devices` event's JSON into `devices` (every slot reset first):
// the slots of its "devices" and of its "others".
// False, with `error` saying where, when it is not such an event.
bool parseRemoteDevices(std::string_view json, RemoteDevices &devices, std::string &error);

// The frame's slots as the event says: class and connection where it names
// them, a pose valid only where it says so too; of a frame with "slots"
// (RemoteFrame::exact), the class of each slot the frame lists, and only that.
void applyRemoteDevices(const RemoteDevices &devices, RemoteFrame &frame);

}  // namespace room_stream

#endif  // ROOM_STREAM_DEVICES_READER_H
