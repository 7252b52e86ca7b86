// The room stream's `devices` event as sent: which device is which in each
// slot a frame names (docs/streaming.md).
#ifndef ROOM_STREAM_DEVICES_WRITER_H
#define ROOM_STREAM_DEVICES_WRITER_H

#include <room_stream/frame.h>

#include <array>
#include <string>

namespace room_stream {

// What the event says of one slot.
struct DeviceEntry {
  bool named = false;          // listed; the rest holds only then
  std::string className;       // empty: no class
  std::string serial;          // written when the runtime was asked
  const char *role = nullptr;  // kLeftHandRole, kRightHandRole or none
  bool connected = true;       // written when the runtime was asked
  bool valid = false;
  // A slot the frame names only among its "slots": listed in "others".
  bool other = false;
  bool operator==(const DeviceEntry &other) const;
  bool operator!=(const DeviceEntry &other) const { return !(*this == other); }
};

using DeviceEntries = std::array<DeviceEntry, kSlotCount>;

// {"devices":[{"index":I,"class":"controller","serial":"..","role":"left_hand"|null,
//   "connected":B,"valid":B}, ...]} for the slots named, by index, into `json`;
// "serial" and "connected" only when `asked` (the runtime was asked of them).
// The slots marked `other` go to a list "others" of the same shape after it,
// there when any are.
// A serial's bytes that are not UTF-8 become U+FFFD; its controls and other
// hidden characters are \u escapes, which read back the same.
void writeDevicesEvent(const DeviceEntries &entries, bool asked, std::string &json);

}  // namespace room_stream

#endif  // ROOM_STREAM_DEVICES_WRITER_H
