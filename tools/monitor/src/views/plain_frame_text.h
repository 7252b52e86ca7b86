// Frames as plain lines, for pipes and files.
#ifndef HALVEX_MONITOR_PLAIN_FRAME_TEXT_H
#define HALVEX_MONITOR_PLAIN_FRAME_TEXT_H

#include <cstdint>
#include <optional>
#include <string>

#include "sampling/frame_sampler.h"
#include "sampling/session.h"

namespace monitor {

// "none" for vr::k_unTrackedDeviceIndexInvalid, else the number.
std::string deviceIndexText(uint32_t index);

// The first line of plain output, also printed when the connection fails.
std::string connectLine(const Session &session);

// `value` with `digits` decimals, a negative value that rounds to zero
// without its sign ("0.00", not "-0.00").
std::string rounded(double value, int digits);
void appendRounded(std::string &text, double value, int digits);

// One frame as plain lines, each "<kind> <frame> key=value...", appended to
// `text`: each value with `digits` decimals, or without, as it round-trips.
// A caller that keeps one string for every frame allocates nothing once it
// has grown to a frame's size.
void appendPlainFrame(std::string &text, const Frame &frame, std::optional<int> digits);

}  // namespace monitor

#endif  // HALVEX_MONITOR_PLAIN_FRAME_TEXT_H
