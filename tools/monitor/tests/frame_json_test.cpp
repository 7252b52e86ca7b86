// A frame's JSON object built in-process: the whole line for frames of each
// shape (keys in their documented order, null for what is no number), and
// every number read back as the bits it was. The streams that carry it are
// json_stream_test.cpp's and web_stream_test.cpp's.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <room_stream/frame_writer.h>
#include "frame_parts.h"

namespace {

using namespace monitor_test;
using room_stream::frameJsonLine;

TEST(FrameJson, EachShapeOfFrameAsOneLine) {
  const struct {
    const char *name;
    Frame frame;
    const char *line;
  } cases[] = {
      {"nothing in the room", emptyFrame(),
       R"({"frame":1,"time":0.0,"connected":false,"left":null,"right":null,)"
       R"("trackers":{"count":0,"highest":0,"devices":[]},"devices":[],"trigger":[],"lost":[]})"},
      {"hands, a tracker, a device and a press", fullFrame(),
       R"({"frame":7,"time":1.5,"connected":true,)"
       R"("left":{"index":3,"x":-0.25,"y":1.0,"z":-0.5,"qw":1.0,"qx":0.0,"qy":0.0,"qz":0.0},)"
       R"("right":{"index":4,"x":0.375,"y":1.125,"z":-0.5,"qw":0.5,"qx":0.5,"qy":-0.5,"qz":0.5},)"
       R"("trackers":{"count":1,"highest":5,"devices":[)"
       R"({"index":5,"x":2.0,"y":0.5,"z":0.75,"qw":1.0,"qx":0.0,"qy":0.0,"qz":0.0}]},)"
       R"("devices":[{"index":0,"x":0.0,"y":1.75,"z":0.0,"qw":1.0,"qx":0.0,"qy":0.0,"qz":0.0}],)"
       R"("trigger":[{"x":0.25,"y":1.5,"z":-0.75}],"lost":[]})"},
      {"one device in both hands", bothHandsOneDevice(),
       R"({"frame":2,"time":0.25,"connected":true,)"
       R"("left":{"index":6,"x":1.0,"y":2.0,"z":3.0,"qw":1.0,"qx":0.0,"qy":0.0,"qz":0.0},)"
       R"("right":{"index":6,"x":1.0,"y":2.0,"z":3.0,"qw":1.0,"qx":0.0,"qy":0.0,"qz":0.0},)"
       R"("trackers":{"count":0,"highest":0,"devices":[]},"devices":[],"trigger":[],"lost":[]})"},
      // A hand whose index names no slot has no pose: null, as without a device.
      {"answers no runtime gives", wildFrame(),
       R"({"frame":2147483648,"time":null,"connected":true,"left":null,"right":null,)"
       R"("trackers":{"count":4294967295,"highest":4294967295,"devices":[)"
       R"({"index":4294967295,"x":null,"y":1e+300,"z":null,"qw":null,"qx":-0.0,"qy":5e-324,)"
       R"("qz":null}]},)"
       R"("devices":[{"index":63,"x":-0.0,"y":-3.4028234663852886e+38,)"
       R"("z":1.401298464324817e-45,"qw":1.0,"qx":0.0,"qy":0.0,"qz":0.0}],)"
       R"("trigger":[{"x":null,"y":1e+308,"z":-1.0}],"lost":[]})"},
      // Those without a valid pose are named apart, by index; the hands and
      // devices keep what the library answers.
      {"a tracker lost, a hand and a device without a valid pose", lostFrame(),
       R"({"frame":3,"time":2.5,"connected":true,)"
       R"("left":{"index":3,"x":-0.25,"y":1.0,"z":-0.5,"qw":1.0,"qx":0.0,"qy":0.0,"qz":0.0},)"
       R"("right":{"index":4,"x":0.25,"y":1.0,"z":-0.5,"qw":1.0,"qx":0.0,"qy":0.0,"qz":0.0},)"
       R"("trackers":{"count":0,"highest":0,"devices":[]},)"
       R"("devices":[{"index":0,"x":0.0,"y":1.75,"z":0.0,"qw":1.0,"qx":0.0,"qy":0.0,"qz":0.0}],)"
       R"("trigger":[],"lost":[0,3,7]})"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(frameJsonLine(c.frame), c.line);
  }
}

uint64_t bitsOf(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Every finite number of the line, parsed again, has the bits it was written from.
TEST(FrameJson, NumbersReadBackExactly) {
  const double values[] = {0.1f,    -0.0,         1.0 / 3.0, 4.9406564584124654e-324,
                           DBL_MAX, -FLT_MAX,     FLT_MIN,   2.2250738585072014e-308,
                           1e-7,    123456789.25, -1e21,     0.30000000000000004};
  for (double value : values) {
    SCOPED_TRACE(value);
    Frame frame = emptyFrame();
    frame.time = value;
    frame.devices = {{1, Pose{value, -value, value, value, value, value, value}}};
    const nlohmann::json read = nlohmann::json::parse(frameJsonLine(frame));
    EXPECT_EQ(bitsOf(read["time"].get<double>()), bitsOf(value));
    const nlohmann::json &device = read["devices"][0];
    EXPECT_EQ(bitsOf(device["x"].get<double>()), bitsOf(value));
    EXPECT_EQ(bitsOf(device["y"].get<double>()), bitsOf(-value));
    for (const char *key : {"z", "qw", "qx", "qy", "qz"}) {
      EXPECT_EQ(bitsOf(device[key].get<double>()), bitsOf(value)) << key;
    }
  }
}

}  // namespace
