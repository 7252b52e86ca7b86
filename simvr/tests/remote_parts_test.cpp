// The remote room's parts, each alone: the URLs taken, the token kept out of
// messages, Server-Sent Events cut out of bytes however they arrive, frames
// read into device slots, and a sender's bytes kept out of messages raw.
#include <gtest/gtest.h>
#include <room_stream/devices_reader.h>
#include <room_stream/frame_reader.h>
#include <room_stream/sse_events.h>
#include <simvr_remote/remote_url.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace simvr::remote;
using namespace room_stream;

TEST(RemoteUrlTest, TakesHostPortAndTargetAndRefusesTheRest) {
  struct Good {
    const char *url, *host, *port, *target, *authority;
  };
  for (const Good &c : {
           Good{"http://127.0.0.1:8080/frames", "127.0.0.1", "8080", "/frames", "127.0.0.1:8080"},
           Good{"http://vr-pc:80", "vr-pc", "80", "/frames", "vr-pc:80"},
           Good{"http://vr-pc:8080?token=abc", "vr-pc", "8080", "/frames?token=abc", "vr-pc:8080"},
           Good{"http://[::1]:8080/frames", "::1", "8080", "/frames", "[::1]:8080"},
           Good{"http://h.lab.example:08080/x?a=1&token=t", "h.lab.example", "8080",
                "/x?a=1&token=t", "h.lab.example:08080"},
       }) {
    SCOPED_TRACE(c.url);
    std::string error;
    const auto url = parseRemoteUrl(c.url, error);
    ASSERT_TRUE(url) << error;
    EXPECT_EQ(url->host, c.host);
    EXPECT_EQ(url->port, c.port);
    EXPECT_EQ(url->target, c.target);
    EXPECT_EQ(url->authority, c.authority);
  }
  struct Bad {
    std::string url;
    const char *says;
  };
  for (const Bad &c : {
           Bad{"https://vr-pc:8080/frames", "starts with http://"},
           Bad{"vr-pc:8080", "starts with http://"},
           Bad{"http://vr-pc/frames", "names its port"},
           Bad{"http://vr-pc:0/frames", "port is 1 to 65535"},
           Bad{"http://vr-pc:65536/frames", "port is 1 to 65535"},
           Bad{"http://vr-pc:80x/frames", "port is 1 to 65535"},
           Bad{"http://:8080/frames", "not a host name"},
           Bad{"http://user@vr-pc:8080/frames", "not a host name"},
           Bad{"http://[::1/frames", "[ADDRESS]:PORT"},
           Bad{"http://[zz]:80/frames", "not an IPv6 address"},
           Bad{"http://vr-pc:80/frames#top", "no fragment"},
           Bad{"http://vr-pc:80/fr ames", "printable ASCII"},
           Bad{"http://vr-pc:80/frames\r\nHost: evil", "printable ASCII"},
           Bad{"http://vr-pc:80/" + std::string(2048, 'a'), "at most 2048"},
       }) {
    SCOPED_TRACE(c.url);
    std::string error;
    EXPECT_FALSE(parseRemoteUrl(c.url, error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

TEST(RemoteUrlTest, MessagesNeverShowTheToken) {
  EXPECT_EQ(withoutToken("http://h:1/frames?token=secret"), "http://h:1/frames?token=***");
  EXPECT_EQ(withoutToken("http://h:1/frames?a=1&token=secret&b=2"),
            "http://h:1/frames?a=1&token=***&b=2");
  EXPECT_EQ(withoutToken("http://h:1/frames?token=a&token=b"),
            "http://h:1/frames?token=***&token=***");
  EXPECT_EQ(withoutToken("http://h:1/frames?mytoken=x"), "http://h:1/frames?mytoken=x");
  EXPECT_EQ(withoutToken("http://h:1/frames"), "http://h:1/frames");
}

TEST(RemoteUrlTest, AShownUrlIsOneBoundedLineWithoutTheToken) {
  struct Case {
    std::string url;
    std::string shown;
  };
  const std::string longPath(1000, 'p');
  const Case cases[] = {
      {"http://h:1/frames?token=secret", "http://h:1/frames?token=***"},
      {"http://h:1/frames?a=%41&token=secret", "http://h:1/frames?a=%41&token=***"},
      {"http://h:1/fr\x1b[2J\r\names?token=secret\n",
       "http://h:1/fr\\x1b[2J\\x0d\\x0aames?token=***"},
      {"http://h:1/\xc2\x9b\xe2\x80\xae?token=s", "http://h:1/\\u009b\\u202e?token=***"},
      {"http://h:1/" + longPath + "?token=secret",
       "http://h:1/" + longPath.substr(0, kShownUrlBytes - 11) + "..."},
      // A token beyond the part shown is masked before the cut.
      {"http://h:1/?token=" + longPath, "http://h:1/?token=***"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(shownUrl(c.url), c.shown);
  }
}

// Every event of `stream`, given to the reader `step` bytes at a time.
std::vector<std::string> eventsOf(const std::string &stream, size_t step) {
  SseEvents events;
  std::vector<std::string> out;
  for (size_t at = 0; at < stream.size(); at += step) {
    EXPECT_TRUE(events.append(std::string_view(stream).substr(at, step)));
    SseEvents::Event event;
    while (events.next(event))
      out.push_back(std::string(event.name) + "|" + std::string(event.data) + "|" +
                    std::string(event.id));
  }
  return out;
}

TEST(SseEventsTest, CutsEventsOutHoweverTheBytesArrive) {
  const std::string stream =
      ": waiting for frames\n\n"
      "data: {\"frame\":1}\n\n"
      "data:{\"frame\":2}\r\n\r\n"
      "id: 7\ndata: a\ndata: b\n\n"
      "event: end\ndata: {\"end\":true}\n\n"
      "id: 9\n\n"
      "data: c\n\n"
      "id\ndata: d\n\n"
      "data: never ended";
  // An id holds for the events after it, until another (an empty one too)
  // takes its place, even on an event without data.
  const std::vector<std::string> expected{"message|{\"frame\":1}|",
                                          "message|{\"frame\":2}|",
                                          "message|a\nb|7",
                                          "end|{\"end\":true}|7",
                                          "message|c|9",
                                          "message|d|"};
  for (size_t step : {size_t{1}, size_t{2}, size_t{7}, stream.size()}) {
    SCOPED_TRACE(step);
    EXPECT_EQ(eventsOf(stream, step), expected);
  }
}

// An event that comes a line or a byte at a time is searched once through,
// not once for every piece that came.
TEST(SseEventsTest, LooksAtEachByteOnceHoweverFewComeAtATime) {
  struct Case {
    const char *what;
    std::string piece;
    size_t step;
  };
  for (const Case &c : {Case{"short lines, one at a time", "data: xy\n", 9},
                        Case{"one long line, a byte at a time", "x", 1},
                        Case{"comments, a byte at a time", ": waiting\n", 1}}) {
    SCOPED_TRACE(c.what);
    std::string stream = c.piece == "x" ? "data: " : "";
    while (stream.size() < 200 * 1024) stream += c.piece;
    SseEvents events;
    for (size_t at = 0; at < stream.size(); at += c.step) {
      ASSERT_TRUE(events.append(std::string_view(stream).substr(at, c.step)));
      SseEvents::Event event;
      EXPECT_FALSE(events.next(event));
    }
    EXPECT_LE(events.inspected(), stream.size());
    ASSERT_TRUE(events.append("\n\n"));
    SseEvents::Event event;
    EXPECT_EQ(events.next(event), c.piece != ": waiting\n");
  }
}

TEST(SseEventsTest, RefusesAnEventBeyondItsBound) {
  SseEvents events;
  const std::string line = "data: " + std::string(64 * 1024, 'x') + "\n";
  bool refused = false;
  for (int i = 0; i < 16 && !refused; ++i) refused = !events.append(line);
  EXPECT_TRUE(refused);
}

TEST(RemoteFrameTest, ReadsHandsTrackersDevicesAndPresses) {
  const std::string json = R"({"frame":12,"time":1.5,"connected":true,
    "left":null,
    "right":{"index":4,"x":0.25,"y":1.0,"z":-0.5,"qw":1.0,"qx":0.0,"qy":0.0,"qz":0.0},
    "trackers":{"count":1,"highest":5,"devices":[
      {"index":5,"x":1.0,"y":2.0,"z":0.5,"qw":0.0,"qx":0.0,"qy":1.0,"qz":0.0}]},
    "devices":[{"index":0,"x":0.0,"y":1.7,"z":0.0,"qw":1.0,"qx":0.0,"qy":0.0,"qz":0.0},
               {"index":4,"x":0.25,"y":1.0,"z":-0.5,"qw":1.0,"qx":0.0,"qy":0.0,"qz":0.0}],
    "trigger":[{"x":0.30000001192092896,"y":1.0,"z":-0.5}]})";
  RemoteFrame frame;
  std::string error;
  ASSERT_TRUE(parseRemoteFrame(json, frame, error)) << error;
  EXPECT_EQ(frame.number, 12u);
  EXPECT_EQ(frame.leftHand, vr::k_unTrackedDeviceIndexInvalid);
  EXPECT_EQ(frame.rightHand, 4u);
  EXPECT_EQ(frame.devices[4].deviceClass, vr::TrackedDeviceClass_Controller);
  EXPECT_EQ(frame.devices[5].deviceClass, vr::TrackedDeviceClass_GenericTracker);
  EXPECT_EQ(frame.devices[0].deviceClass, vr::TrackedDeviceClass_HMD);
  EXPECT_EQ(frame.devices[1].deviceClass, vr::TrackedDeviceClass_Invalid);
  EXPECT_FALSE(frame.devices[1].connected);
  EXPECT_TRUE(frame.devices[5].poseIsValid && frame.devices[5].connected);
  EXPECT_EQ(frame.devices[4].pose.m[0][3], 0.25f);
  EXPECT_EQ(frame.devices[5].pose.m[1][3], 2.0f);
  // Half a turn about y: x and z point the other way.
  EXPECT_EQ(frame.devices[5].pose.m[0][0], -1.0f);
  EXPECT_EQ(frame.devices[5].pose.m[2][2], -1.0f);
  ASSERT_EQ(frame.pressCount, 1u);
  EXPECT_EQ(frame.presses[0].x, 0.3f);
}

// Values no scene holds (no number, beyond the scene's limits, a rotation of
// a quaternion whose length is not 1) are never served as a valid pose or as
// a press; the frame's other devices are served as sent.
TEST(RemoteFrameTest, ServesNoValueBeyondWhatASceneHoldsAsValid) {
  struct Case {
    const char *pose;  // the tracker's keys after its index
    ValueFault fault;
  };
  for (const Case &c : {
           Case{R"("x":null,"y":1,"z":0,"qw":1,"qx":0,"qy":0,"qz":0)", ValueFault::NotANumber},
           Case{R"("x":0,"y":1,"z":0,"qw":null,"qx":0,"qy":0,"qz":0)", ValueFault::NotANumber},
           Case{R"("x":1e39,"y":1,"z":0,"qw":1,"qx":0,"qy":0,"qz":0)", ValueFault::OutOfRange},
           Case{R"("x":0,"y":-1e300,"z":0,"qw":1,"qx":0,"qy":0,"qz":0)", ValueFault::OutOfRange},
           Case{R"("x":0,"y":1,"z":1000.001,"qw":1,"qx":0,"qy":0,"qz":0)", ValueFault::OutOfRange},
           Case{R"("x":0,"y":1,"z":0,"qw":1e20,"qx":0,"qy":0,"qz":0)", ValueFault::OutOfRange},
           Case{R"("x":0,"y":1,"z":0,"qw":2,"qx":0,"qy":0,"qz":0)", ValueFault::NotAUnitQuaternion},
           Case{R"("x":0,"y":1,"z":0,"qw":0,"qx":0,"qy":0,"qz":0)", ValueFault::NotAUnitQuaternion},
           Case{R"("x":0,"y":1,"z":0,"qw":0.99,"qx":0,"qy":0,"qz":0)",
                ValueFault::NotAUnitQuaternion},
           Case{R"("x":-1000,"y":1000,"z":0,"qw":1.0005,"qx":0,"qy":0,"qz":0)", ValueFault::None},
           Case{R"("x":0,"y":1,"z":0,"qw":0.5,"qx":0.5,"qy":0.5,"qz":0.5)", ValueFault::None},
       }) {
    SCOPED_TRACE(c.pose);
    const std::string json =
        std::string(R"({"frame":3,"left":null,)") +
        R"("right":{"index":4,"x":0.25,"y":1,"z":-0.5,"qw":1,"qx":0,"qy":0,"qz":0},)" +
        R"("trackers":{"devices":[{"index":5,)" + c.pose + "}]},\"devices\":[],\"trigger\":[]}";
    RemoteFrame frame;
    std::string error;
    ASSERT_TRUE(parseRemoteFrame(json, frame, error)) << error;
    EXPECT_EQ(frame.refused[5], c.fault);
    EXPECT_EQ(frame.devices[5].poseIsValid, c.fault == ValueFault::None);
    EXPECT_TRUE(frame.devices[5].connected);
    for (const auto &row : frame.devices[5].pose.m) {
      for (float value : row) EXPECT_TRUE(std::isfinite(value));
    }
    if (c.fault == ValueFault::NotANumber || c.fault == ValueFault::OutOfRange) {
      EXPECT_EQ(frame.devices[5].pose.m[1][3], 0.0f);  // zeros, not the values sent
    }
    if (c.fault == ValueFault::None) {
      // Taken as a rotation: of unit length once more, so the matrix is orthonormal.
      const auto &m = frame.devices[5].pose.m;
      for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) {
          const double dot =
              double(m[0][a]) * m[0][b] + double(m[1][a]) * m[1][b] + double(m[2][a]) * m[2][b];
          EXPECT_NEAR(dot, a == b ? 1.0 : 0.0, 1e-6) << a << b;
        }
      }
    }
    // The hand beside it is served as sent.
    EXPECT_EQ(frame.refused[4], ValueFault::None);
    EXPECT_TRUE(frame.devices[4].poseIsValid);
    EXPECT_EQ(frame.devices[4].pose.m[0][3], 0.25f);
  }
}

TEST(RemoteFrameTest, LeavesOutPressesWhosePositionIsNoSceneValue) {
  struct Case {
    const char *press;
    ValueFault fault;
  };
  for (const Case &c : {
           Case{R"({"x":null,"y":1,"z":0})", ValueFault::NotANumber},
           Case{R"({"x":0,"y":1e39,"z":0})", ValueFault::OutOfRange},
           Case{R"({"x":0,"y":1,"z":-1e300})", ValueFault::OutOfRange},
           Case{R"({"x":1000,"y":-1000,"z":0.5})", ValueFault::None},
       }) {
    SCOPED_TRACE(c.press);
    const std::string json =
        std::string(R"({"frame":3,"left":null,"right":null,"trackers":{"devices":[]},)") +
        R"("devices":[],"trigger":[{"x":0.5,"y":1,"z":0},)" + c.press + "]}";
    RemoteFrame frame;
    std::string error;
    ASSERT_TRUE(parseRemoteFrame(json, frame, error)) << error;
    const bool taken = c.fault == ValueFault::None;
    ASSERT_EQ(frame.pressCount, taken ? 2u : 1u);
    EXPECT_EQ(frame.presses[0].x, 0.5f);
    EXPECT_EQ(frame.refusedPresses, taken ? 0u : 1u);
    EXPECT_EQ(frame.pressFault, c.fault);
  }
}

TEST(RemoteFrameTest, RefusesWhatIsNoFrame) {
  const std::string hand = R"("x":0,"y":0,"z":0,"qw":1,"qx":0,"qy":0,"qz":0)";
  const std::string rest = R"("trackers":{"devices":[]},"devices":[],"trigger":[])";
  for (const std::string &json : {
           std::string("not json"),
           std::string("[]"),
           R"({"frame":-1,"left":null,"right":null,)" + rest + "}",
           R"({"frame":1,"right":null,)" + rest + "}",
           R"({"frame":1,"left":{"index":64,)" + hand + R"(},"right":null,)" + rest + "}",
           R"({"frame":1,"left":{"index":3,"x":"0"},"right":null,)" + rest + "}",
           std::string(R"({"frame":1,"left":null,"right":null,"trackers":[],"devices":[],)"
                       R"("trigger":[]})"),
           // Beyond a double: no JSON number a reader can hold.
           R"({"frame":1,"left":{"index":3,"x":1e400,"y":0,"z":0,"qw":1,"qx":0,"qy":0,"qz":0},)"
           R"("right":null,)" +
               rest + "}",
       }) {
    SCOPED_TRACE(json);
    RemoteFrame frame;
    std::string error;
    EXPECT_FALSE(parseRemoteFrame(json, frame, error));
    EXPECT_EQ(error.rfind("not a frame: ", 0), 0u) << error;
  }
}

// What a sender sent reaches a message escaped and cut short: the parser's
// own message quotes the bytes it last read.
TEST(RemoteFrameTest, ASendersBytesReachAMessageEscapedAndBounded) {
  const std::string huge(100000, 'x');
  struct Case {
    std::string event;
    bool devices;  // a devices event, else a frame
  };
  const Case cases[] = {
      {R"({"devices":[{"index":0,"class":"\u001b[2J\u009b31m","valid":true}]})", true},
      {"{\"devices\":[{\"index\":0,\"class\":\"\xc2\x9b"
       "2J\xe2\x80\xae\",\"valid\":true}]}",
       true},
      {"{\"devices\":[{\"index\":0,\"class\":\"" + huge + "\",\"valid\":true}]}", true},
      {"{\"devices\":\"\x1b[2J\xc2\x9b", true},
      {"{\"frame\":1,\"left\":\"" + huge + "\x1b[2J", false},
      {"{\"frame\":1,\"left\":\"\xc2\x9b"
       "2J\xe2\x80\xa8\x01",
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.event.substr(0, 80));
    std::string error;
    if (c.devices) {
      RemoteDevices devices;
      EXPECT_FALSE(parseRemoteDevices(c.event, devices, error));
    } else {
      RemoteFrame frame;
      EXPECT_FALSE(parseRemoteFrame(c.event, frame, error));
    }
    EXPECT_LE(error.size(), 30 + 4 * kShownErrorBytes) << error;
    for (const char *hidden : {"\x1b", "\x01", "\xc2\x9b", "\xe2\x80\xae", "\xe2\x80\xa8"}) {
      EXPECT_EQ(error.find(hidden), std::string::npos) << error;
    }
  }
}

}  // namespace
