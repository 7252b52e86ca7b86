// A frame as one JSON object: what --json prints per line and what the web
// view streams. The shape is documented in docs/streaming.md.
#ifndef ROOM_STREAM_FRAME_WRITER_H
#define ROOM_STREAM_FRAME_WRITER_H

#include <room_stream/frame.h>

#include <nlohmann/json.hpp>

#include <string>

namespace room_stream {

// Keys in a fixed order, as documented:
//   {"frame":N,"time":S,"connected":B,"left":C|null,"right":C|null,
//    "trackers":{"count":N,"highest":I,"devices":[D...]},"devices":[D...],
//    "trigger":[{"x":..,"y":..,"z":..}...],"lost":[I...]}
// with D = {"index":I,"x":..,"y":..,"z":..,"qw":..,"qx":..,"qy":..,"qz":..}
// and C the same for a hand that has a device; "lost" the indices of the
// devices named whose pose is not valid (lostPoses). A value that is not
// finite (NaN, +-inf) is null. Without "slots".
nlohmann::ordered_json frameJson(const Frame &frame);

// frameJson as compact text on one line, without the line end; when the
// frame has its slots, they follow "lost":
//   "slots":[{"index":I,"m":[12 floats],"valid":B}...]
// each float in its shortest form that reads back as the same float (a
// value that is not finite as null).
std::string frameJsonLine(const Frame &frame);

// The clocks at a run's start, which the first --json line ends with:
// "start":{"utc":"2027-01-04T15:34:31.123456Z","clock":"CLOCK_MONOTONIC","reading":S}.
struct StartAnchor {
  std::string utc;
  std::string clock;
  double reading;  // seconds on `clock`
};

// frameJsonLine with the "start" key last.
std::string frameJsonLine(const Frame &frame, const StartAnchor &start);

}  // namespace room_stream

#endif  // ROOM_STREAM_FRAME_WRITER_H
