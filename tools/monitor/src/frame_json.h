// A frame as one JSON object: what --json prints per line and what the web
// view streams. The shape is documented in docs/streaming.md.
#ifndef HALVEX_MONITOR_FRAME_JSON_H
#define HALVEX_MONITOR_FRAME_JSON_H

#include <nlohmann/json.hpp>

#include <string>

#include "frame_sampler.h"

namespace monitor {

// Keys in a fixed order, as documented:
//   {"frame":N,"time":S,"connected":B,"left":C|null,"right":C|null,
//    "trackers":{"count":N,"highest":I,"devices":[D...]},"devices":[D...],
//    "trigger":[{"x":..,"y":..,"z":..}...],"lost":[I...]}
// with D = {"index":I,"x":..,"y":..,"z":..,"qw":..,"qx":..,"qy":..,"qz":..}
// and C the same for a hand that has a device; "lost" the indices of the
// devices named whose pose is not valid (lostPoses). A value that is not
// finite (NaN, +-inf) is null.
nlohmann::ordered_json frameJson(const Frame &frame);

// frameJson as compact text on one line, without the line end.
std::string frameJsonLine(const Frame &frame);

}  // namespace monitor

#endif  // HALVEX_MONITOR_FRAME_JSON_H
