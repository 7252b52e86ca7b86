// One frame: everything the monitor shows, asked of the library at one moment.
#ifndef HALVEX_MONITOR_FRAME_SAMPLER_H
#define HALVEX_MONITOR_FRAME_SAMPLER_H

#include <hostkit/halvex_binding.h>
#include <simvr_device_state/device_state.h>

#include <bitset>
#include <cstdint>
#include <optional>
#include <vector>

#include <monitor/device_identity.h>

namespace monitor {

using hostkit::HalvexApi;

struct Pose {
  double x, y, z;
  double qw, qx, qy, qz;
};

struct DeviceSample {
  uint32_t index;
  Pose pose;
};

struct ControllerSample {
  bool left;  // else the right hand; one device may hold both roles
  DeviceSample device;
};

struct TrackerSample {
  uint32_t n;  // position in the library's list of generic trackers
  DeviceSample device;
};

struct Frame {
  uint64_t number;  // from 1
  double time;      // seconds since the run's start, on the monotonic clock
  bool connected;
  uint32_t left;
  uint32_t right;
  uint32_t trackerCount;  // as answered, even beyond what a slot table holds
  uint32_t highest;
  std::vector<ControllerSample> controllers;  // left then right, those with a slot index
  std::vector<TrackerSample> trackers;
  std::vector<uint32_t> lost;  // trackers listed before and not now, by index (TrackerRoster)
  // Hands and --device slots whose pose the runtime says is not valid (the
  // exports do not tell); none when the runtime cannot be asked.
  std::bitset<simvr::kDeviceCount> invalid;
  std::vector<DeviceSample> devices;  // asked for with --device
  std::vector<Pose> presses;          // x y z only; one per trigger press taken this frame
};

// Device slots, as many as the simulated runtime serves: a controller index
// beyond them (none is 0xFFFFFFFF) has no pose to show.
constexpr uint32_t kSlotCount = simvr::kDeviceCount;

using DeviceSet = std::bitset<kSlotCount>;

// Every device the frame names whose pose is not valid: the trackers lost and
// the hands and --device slots the runtime says so of.
DeviceSet lostPoses(const Frame &frame);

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
