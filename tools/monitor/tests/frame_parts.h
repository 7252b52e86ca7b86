// Frames made in the test, for the renderers tested in-process: the shapes a
// frame takes, and the values no runtime gives.
#ifndef HALVEX_MONITOR_TESTS_FRAME_PARTS_H
#define HALVEX_MONITOR_TESTS_FRAME_PARTS_H

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "sampling/frame_sampler.h"

namespace monitor_test {

using monitor::ControllerSample;
using monitor::DeviceSample;
using monitor::Frame;
using monitor::Pose;
using monitor::TrackerSample;

constexpr uint32_t kNoDevice = 0xFFFFFFFFu;
constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct FrameCase {
  const char *name;
  Frame frame;
};

// A frame with nothing in it: not connected, no hand, no tracker.
inline Frame emptyFrame() {
  Frame frame{};
  frame.number = 1;
  frame.left = kNoDevice;
  frame.right = kNoDevice;
  return frame;
}

// Two hands, a tracker, a device asked for and a trigger press, all with
// values a float holds exactly.
inline Frame fullFrame() {
  Frame frame{};
  frame.number = 7;
  frame.time = 1.5;
  frame.connected = true;
  frame.left = 3;
  frame.right = 4;
  frame.controllers = {{true, {3, Pose{-0.25, 1, -0.5, 1, 0, 0, 0}}},
                       {false, {4, Pose{0.375, 1.125, -0.5, 0.5, 0.5, -0.5, 0.5}}}};
  frame.trackerCount = 1;
  frame.highest = 5;
  frame.trackers = {{0, {5, Pose{2, 0.5, 0.75, 1, 0, 0, 0}}}};
  frame.devices = {{0, Pose{0, 1.75, 0, 1, 0, 0, 0}}};
  frame.presses = {Pose{0.25, 1.5, -0.75, 0, 0, 0, 0}};
  return frame;
}

// One device holding both roles.
inline Frame bothHandsOneDevice() {
  Frame frame = emptyFrame();
  frame.number = 2;
  frame.time = 0.25;
  frame.connected = true;
  frame.left = 6;
  frame.right = 6;
  const DeviceSample sample{6, Pose{1, 2, 3, 1, 0, 0, 0}};
  frame.controllers = {{true, sample}, {false, sample}};
  return frame;
}

// A tracker lost since an earlier frame, a hand and a device asked for whose
// poses the runtime says are not valid, and a hand whose pose is.
inline Frame lostFrame() {
  Frame frame = emptyFrame();
  frame.number = 3;
  frame.time = 2.5;
  frame.connected = true;
  frame.left = 3;
  frame.right = 4;
  frame.controllers = {{true, {3, Pose{-0.25, 1, -0.5, 1, 0, 0, 0}}},
                       {false, {4, Pose{0.25, 1, -0.5, 1, 0, 0, 0}}}};
  frame.devices = {{0, Pose{0, 1.75, 0, 1, 0, 0, 0}}};
  frame.lost = {7};
  frame.invalid.set(3);
  frame.invalid.set(0);
  return frame;
}

// What no runtime answers: numbers that are not finite, a count beyond the
// slots, indices and numbers at their limits, -0.0 and the smallest denormal.
inline Frame wildFrame() {
  Frame frame{};
  frame.number = 2147483648u;  // 2^31
  frame.time = kNaN;
  frame.connected = true;
  frame.left = kNoDevice;
  frame.right = 4000000000u;
  frame.trackerCount = 4294967295u;
  frame.highest = 4294967295u;
  frame.trackers = {
      {0, {4294967295u, Pose{kNaN, 1e300, -kInf, kNaN, -0.0, 4.9406564584124654e-324, kInf}}}};
  frame.devices = {{63, Pose{-0.0, -FLT_MAX, FLT_TRUE_MIN, 1, 0, 0, 0}}};
  frame.presses = {Pose{kNaN, 1e308, -1, 0, 0, 0, 0}};
  return frame;
}

}  // namespace monitor_test

#endif  // HALVEX_MONITOR_TESTS_FRAME_PARTS_H
