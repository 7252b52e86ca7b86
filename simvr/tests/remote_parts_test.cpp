// The remote room's parts, each alone: the URLs taken, the token kept out of
// messages, Server-Sent Events cut out of bytes however they arrive, frames
// read into device slots, and a sender's bytes kept out of messages raw.
#include <gtest/gtest.h>
#include <simvr_remote/remote_devices.h>
#include <simvr_remote/remote_frame.h>
#include <simvr_remote/remote_url.h>
#include <simvr_remote/sse_events.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace simvr::remote;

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
      out.push_back(std::string(event.name) + "|" + std::string(event.data));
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
      "data: never ended";
  const std::vector<std::string> expected{"message|{\"frame\":1}", "message|{\"frame\":2}",
                                          "message|a\nb", "end|{\"end\":true}"};
  for (size_t step : {size_t{1}, size_t{2}, size_t{7}, stream.size()}) {
    SCOPED_TRACE(step);
    EXPECT_EQ(eventsOf(stream, step), expected);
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
      {"index":5,"x":1.0,"y":null,"z":0.5,"qw":0.0,"qx":0.0,"qy":1.0,"qz":0.0}]},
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
  EXPECT_TRUE(std::isnan(frame.devices[5].pose.m[1][3]));  // null: a value not finite
  // Half a turn about y: x and z point the other way.
  EXPECT_EQ(frame.devices[5].pose.m[0][0], -1.0f);
  EXPECT_EQ(frame.devices[5].pose.m[2][2], -1.0f);
  ASSERT_EQ(frame.pressCount, 1u);
  EXPECT_EQ(frame.presses[0].x, 0.3f);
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
