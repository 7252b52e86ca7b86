// One frame: everything the monitor shows, asked of the library at one moment.
#ifndef HALVEX_MONITOR_FRAME_SAMPLER_H
#define HALVEX_MONITOR_FRAME_SAMPLER_H

#include <hostkit/halvex_binding.h>
#include <simvr_device_state/device_state.h>

#include <cstdint>
#include <vector>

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
  std::vector<DeviceSample> devices;  // asked for with --device
  std::vector<Pose> presses;          // x y z only; one per trigger press taken this frame
};

// Device slots, as many as the simulated runtime serves: a controller index
// beyond them (none is 0xFFFFFFFF) has no pose to show.
constexpr uint32_t kSlotCount = simvr::kDeviceCount;

// Events taken off the queue per frame: the queue carries other events too, so
// one call per frame would fall behind a busy runtime.
constexpr int kEventsPerFrame = 16;

// Into `frame`, whose lists keep their room from the frame before.
void sampleFrame(const HalvexApi &api, uint64_t number, double time,
                 const std::vector<uint32_t> &devices, Frame &frame);

}  // namespace monitor

#endif  // HALVEX_MONITOR_FRAME_SAMPLER_H
