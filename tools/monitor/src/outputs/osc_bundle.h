// A frame as one OSC bundle, built and serialised by oscpack. The addresses and
// argument types are documented in docs/streaming.md.
#ifndef HALVEX_MONITOR_OSC_BUNDLE_H
#define HALVEX_MONITOR_OSC_BUNDLE_H

#include <chrono>
#include <cstdint>
#include <vector>

#include "sampling/frame_sampler.h"

namespace monitor {

// How /halvex/frame carries the frame's time. OSC 1.0's core types only by
// default (i, f, s, b), which every receiver reads: whole seconds since
// connecting and the microseconds after them, two i. Doubles: one d, seconds,
// for receivers that read OSC's optional 64-bit types.
enum class OscFrameTime { SecondsAndMicroseconds, Double };

// The bundle's bytes, ready for one UDP datagram, time-tagged `time`:
//   /halvex/frame i i i (or i d), /halvex/connected i,
//   /halvex/controller/left|right i fffffff (hands with a device), /halvex/trackers i i,
//   /halvex/tracker/N fffffff, /halvex/device/N fffffff, /halvex/trigger fff (one per press),
//   /halvex/lost i... (the devices named whose pose is not valid, maybe none).
std::vector<unsigned char> oscFrameBundle(const Frame &frame, uint64_t time,
                                          OscFrameTime frameTime);

// `moment` as an OSC time tag: NTP time, seconds since 1900 in the high 32
// bits and their fraction in the low 32.
uint64_t oscTimeTag(std::chrono::system_clock::time_point moment);

}  // namespace monitor

#endif  // HALVEX_MONITOR_OSC_BUNDLE_H
