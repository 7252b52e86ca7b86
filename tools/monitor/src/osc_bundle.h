// A frame as one OSC bundle, built and serialised by liblo. The addresses and
// argument types are documented in docs/streaming.md.
#ifndef HALVEX_MONITOR_OSC_BUNDLE_H
#define HALVEX_MONITOR_OSC_BUNDLE_H

#include <lo/lo.h>

#include <vector>

#include "frame_sampler.h"

namespace monitor {

// The bundle's bytes, ready for one UDP datagram, time-tagged `time`:
//   /halvex/frame i d, /halvex/connected i, /halvex/controller/left|right i fffffff
//   (hands with a device), /halvex/trackers i i, /halvex/tracker/N fffffff,
//   /halvex/device/N fffffff, /halvex/trigger fff (one per press).
std::vector<unsigned char> oscFrameBundle(const Frame &frame, lo_timetag time);

}  // namespace monitor

#endif  // HALVEX_MONITOR_OSC_BUNDLE_H
