// One frame of the room: what the monitor asks of the library at one moment
// and the room stream carries (frame_writer.h writes it, frame_reader.h reads
// what another machine sent).
#ifndef ROOM_STREAM_FRAME_H
#define ROOM_STREAM_FRAME_H

#include <simvr_device_state/device_state.h>

#include <bitset>
#include <cstdint>
#include <vector>

namespace room_stream {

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

// A slot's pose as the runtime gives it (the matrix the library reads), to the bit.
struct SlotPose {
  uint32_t index;
  vr::HmdMatrix34_t matrix;
  bool valid;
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
  std::vector<uint32_t> lost;  // trackers listed before and not now, by index
  // Hands and --device slots whose pose the runtime says is not valid (the
  // exports do not tell); none when the runtime cannot be asked.
  std::bitset<simvr::kDeviceCount> invalid;
  std::vector<DeviceSample> devices;  // asked for with --device
  std::vector<Pose> presses;          // x y z only; one per trigger press taken this frame
  // Every slot the runtime has a device in (of those --devices names), by
  // index; written only when the runtime could be asked (hasSlots).
  bool hasSlots;
  std::vector<SlotPose> slots;
};

// Device slots, as many as the simulated runtime serves: a controller index
// beyond them (none is 0xFFFFFFFF) has no pose to show.
constexpr uint32_t kSlotCount = simvr::kDeviceCount;

using DeviceSet = std::bitset<kSlotCount>;

// Every device the frame names whose pose is not valid: the trackers lost and
// the hands and --device slots the runtime says so of.
DeviceSet lostPoses(const Frame &frame);

}  // namespace room_stream

#endif  // ROOM_STREAM_FRAME_H
