// Frames as plain lines, for pipes and files.
#ifndef HALVEX_MONITOR_FRAME_RENDERING_H
#define HALVEX_MONITOR_FRAME_RENDERING_H

#include <cstdint>
#include <string>

#include "frame_sampler.h"
#include "session.h"

namespace monitor {

// "none" for vr::k_unTrackedDeviceIndexInvalid, else the number.
std::string deviceIndexText(uint32_t index);

// The first line of plain output, also printed when the connection fails.
std::string connectLine(const Session &session);

// One frame as plain lines, each "<kind> <frame> key=value...".
std::string plainFrame(const Frame &frame);

}  // namespace monitor

#endif  // HALVEX_MONITOR_FRAME_RENDERING_H
