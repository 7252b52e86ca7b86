// Which device is which, for the web view's `devices` event: the class,
// serial number, role, connection and pose validity of every device slot a
// frame names, as one line of JSON (docs/streaming.md); the slots a frame
// has among its "slots" only are listed apart, in "others". Classes, serials and
// connection are asked of the runtime (a new index at once, the others again
// once a second, as the table does); validity comes from the frame itself: a
// tracker listed has a valid pose, one lost (TrackerRoster) has none, and a
// hand or --device slot has one unless the runtime said not (Frame::invalid).
#ifndef HALVEX_MONITOR_DEVICES_EVENT_H
#define HALVEX_MONITOR_DEVICES_EVENT_H

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>

#include <monitor/device_identity.h>
#include <room_stream/devices_writer.h>

#include "sampling/frame_sampler.h"

namespace monitor {

class DevicesEvent {
 public:
  // Without this, the event carries no class, serial or connection.
  void identify(const RuntimeIdentity &identity) { identity_ = identity; }

  // The event for `frame`; true when it differs from the one made before.
  bool update(const Frame &frame);
  // {"devices":[{"index":I,"class":"controller","serial":"..","role":"left_hand"|null,
  //   "connected":B,"valid":B}, ...]}, by index; the JSON of the last update().
  const std::string &json() const { return json_; }

 private:
  struct Asked {
    int32_t deviceClass;
    std::string className;
    std::string serial;
    bool connected;
  };

  std::optional<RuntimeIdentity> identity_;
  std::array<Asked, kSlotCount> asked_{};
  std::bitset<kSlotCount> known_;
  double askedAt_ = 0.0;  // frame time
  // The slots as the last event showed them, and as this frame shows them;
  // both kept, so their strings keep their room from frame to frame.
  room_stream::DeviceEntries shown_{};
  room_stream::DeviceEntries next_{};
  std::string json_;
};

}  // namespace monitor

#endif  // HALVEX_MONITOR_DEVICES_EVENT_H
