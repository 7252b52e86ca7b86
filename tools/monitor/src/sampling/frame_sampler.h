// One frame: everything the monitor shows, asked of the library at one moment.
#ifndef HALVEX_MONITOR_FRAME_SAMPLER_H
#define HALVEX_MONITOR_FRAME_SAMPLER_H

#include <hostkit/halvex_binding.h>
#include <room_stream/frame.h>
#include <simvr_device_state/device_state.h>

#include <cstdint>
#include <optional>
#include <vector>

#include <monitor/device_identity.h>

namespace monitor {

using hostkit::HalvexApi;

// The frame's types are the room stream's, which carries them.
using room_stream::ControllerSample;
using room_stream::DeviceSample;
using room_stream::DeviceSet;
using room_stream::Frame;
using room_stream::kSlotCount;
using room_stream::lostPoses;
using room_stream::Pose;
using room_stream::TrackerSample;

// What a run asks each frame, set up once it has connected.
class FrameSampler {
 public:
  // `devices`: the --device slots; `only`: the devices a run is limited to
  // (--devices), none: every one; `rate` sets how many events a frame polls.
  // Asks the runtime for the validity of poses when the loader holds the
  // library's connection.
  FrameSampler(std::vector<uint32_t> devices, std::optional<DeviceSet> only, double rate);

  // Into `frame`, whose lists keep their room from the frame before.
  void sample(const HalvexApi &api, uint64_t number, double time, Frame &frame) const;

 private:
  bool wanted(uint32_t index) const { return !only_ || (index < kSlotCount && only_->test(index)); }
  void takePresses(const HalvexApi &api, Frame &frame) const;

  std::vector<uint32_t> devices_;
  std::optional<DeviceSet> only_;
  uint32_t polls_;
  std::optional<RuntimeIdentity> identity_;
};

}  // namespace monitor

#endif  // HALVEX_MONITOR_FRAME_SAMPLER_H
