// The OSC bundle of a frame built in-process and taken apart by liblo, a
// decoder the monitor's encoder (oscpack) is not: every message, type tag and
// argument for frames of each shape, the frame's time both ways, the time tag.
// Sending it is osc_stream_test.cpp's; Pure Data reads it in osc_puredata_test.py.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <charconv>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frame_parts.h"
#include "osc_receiver.h"
#include "outputs/osc_bundle.h"

namespace {

using namespace monitor_test;
using monitor::oscFrameBundle;
using monitor::OscFrameTime;
using monitor::oscTimeTag;
using stream_test::OscBundle;
using stream_test::OscMessage;
using stream_test::OscReceiver;

template <typename Number>
std::string shortest(Number value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// A message as one line: integers as such, a float or double as the shortest
// text that reads back as the same bits.
std::string render(const OscMessage &message) {
  std::string text = message.path + " ," + message.types;
  for (const stream_test::OscArgument &argument : message.arguments) {
    text += ' ';
    if (argument.type == 'i') text += std::to_string(argument.i);
    if (argument.type == 'f') {
      float value;
      std::memcpy(&value, &argument.f, sizeof value);
      text += shortest(value);
    }
    if (argument.type == 'd') {
      double value;
      std::memcpy(&value, &argument.d, sizeof value);
      text += shortest(value);
    }
  }
  return text;
}

// liblo's decoder in a directory of this test's own.
class OscBundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "osc-bundle-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  // The bundle decoded: exactly one, nothing loose or refused.
  OscBundle decoded(const std::vector<unsigned char> &bytes) {
    OscReceiver decoder(AF_INET, directory_);
    EXPECT_TRUE(decoder.bound());
    decoder.take(bytes);
    EXPECT_EQ(decoder.undecodable, 0);
    EXPECT_TRUE(decoder.loose.empty());
    EXPECT_EQ(decoder.bundles.size(), 1u);
    return decoder.bundles.empty() ? OscBundle{} : decoder.bundles.front();
  }

  std::vector<std::string> lines(const Frame &frame, OscFrameTime frameTime) {
    std::vector<std::string> text;
    for (const OscMessage &message : decoded(oscFrameBundle(frame, 1, frameTime)).messages) {
      text.push_back(render(message));
    }
    return text;
  }

 private:
  std::string directory_;
};

struct BundleCase {
  const char *name;
  Frame frame;
  OscFrameTime frameTime;
  std::vector<std::string> messages;
};

TEST_F(OscBundleTest, CarriesEveryPartOfTheFrame) {
  const BundleCase cases[] = {
      {"nothing in the room",
       emptyFrame(),
       OscFrameTime::SecondsAndMicroseconds,
       {"/halvex/frame ,iii 1 0 0", "/halvex/connected ,i 0", "/halvex/trackers ,ii 0 0",
        "/halvex/lost ,"}},
      {"hands, a tracker, a device and a press",
       fullFrame(),
       OscFrameTime::SecondsAndMicroseconds,
       {"/halvex/frame ,iii 7 1 500000", "/halvex/connected ,i 1",
        "/halvex/controller/left ,ifffffff 3 -0.25 1 -0.5 1 0 0 0",
        "/halvex/controller/right ,ifffffff 4 0.375 1.125 -0.5 0.5 0.5 -0.5 0.5",
        "/halvex/trackers ,ii 1 5", "/halvex/tracker/5 ,fffffff 2 0.5 0.75 1 0 0 0",
        "/halvex/device/0 ,fffffff 0 1.75 0 1 0 0 0", "/halvex/trigger ,fff 0.25 1.5 -0.75",
        "/halvex/lost ,"}},
      {"the frame's time as a double",
       fullFrame(),
       OscFrameTime::Double,
       {"/halvex/frame ,id 7 1.5", "/halvex/connected ,i 1",
        "/halvex/controller/left ,ifffffff 3 -0.25 1 -0.5 1 0 0 0",
        "/halvex/controller/right ,ifffffff 4 0.375 1.125 -0.5 0.5 0.5 -0.5 0.5",
        "/halvex/trackers ,ii 1 5", "/halvex/tracker/5 ,fffffff 2 0.5 0.75 1 0 0 0",
        "/halvex/device/0 ,fffffff 0 1.75 0 1 0 0 0", "/halvex/trigger ,fff 0.25 1.5 -0.75",
        "/halvex/lost ,"}},
      {"one device in both hands",
       bothHandsOneDevice(),
       OscFrameTime::SecondsAndMicroseconds,
       {"/halvex/frame ,iii 2 0 250000", "/halvex/connected ,i 1",
        "/halvex/controller/left ,ifffffff 6 1 2 3 1 0 0 0",
        "/halvex/controller/right ,ifffffff 6 1 2 3 1 0 0 0", "/halvex/trackers ,ii 0 0",
        "/halvex/lost ,"}},
      // Frame 2^31 counts from 0 again; a time that is no number is 0; an
      // index or count above 2^31 - 1 keeps its bits; a value beyond a
      // float's range is an infinity of its sign, one below it a zero.
      {"answers no runtime gives",
       wildFrame(),
       OscFrameTime::SecondsAndMicroseconds,
       {"/halvex/frame ,iii 0 0 0", "/halvex/connected ,i 1", "/halvex/trackers ,ii -1 -1",
        "/halvex/tracker/4294967295 ,fffffff nan inf -inf nan -0 0 inf",
        "/halvex/device/63 ,fffffff -0 -3.4028235e+38 1e-45 1 0 0 0",
        "/halvex/trigger ,fff nan inf -1", "/halvex/lost ,"}},
      {"answers no runtime gives, the time as a double",
       wildFrame(),
       OscFrameTime::Double,
       {"/halvex/frame ,id 0 nan", "/halvex/connected ,i 1", "/halvex/trackers ,ii -1 -1",
        "/halvex/tracker/4294967295 ,fffffff nan inf -inf nan -0 0 inf",
        "/halvex/device/63 ,fffffff -0 -3.4028235e+38 1e-45 1 0 0 0",
        "/halvex/trigger ,fff nan inf -1", "/halvex/lost ,"}},
      {"a tracker lost, a hand and a device without a valid pose",
       lostFrame(),
       OscFrameTime::SecondsAndMicroseconds,
       {"/halvex/frame ,iii 3 2 500000", "/halvex/connected ,i 1",
        "/halvex/controller/left ,ifffffff 3 -0.25 1 -0.5 1 0 0 0",
        "/halvex/controller/right ,ifffffff 4 0.25 1 -0.5 1 0 0 0", "/halvex/trackers ,ii 0 0",
        "/halvex/device/0 ,fffffff 0 1.75 0 1 0 0 0", "/halvex/lost ,iii 0 3 7"}},
  };
  for (const BundleCase &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lines(c.frame, c.frameTime), c.messages);
  }
}

TEST_F(OscBundleTest, OnePressOneTriggerMessageInOrder) {
  Frame frame = emptyFrame();
  for (int k = 0; k < 16; ++k) frame.presses.push_back(Pose{0.5 * k, 1, 2, 0, 0, 0, 0});
  const std::vector<std::string> messages = lines(frame, OscFrameTime::SecondsAndMicroseconds);
  ASSERT_EQ(messages.size(), 3u + 16u + 1u);
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(messages[3 + k], "/halvex/trigger ,fff " + shortest(0.5f * k) + " 1 2");
  }
}

// Whole seconds and the microseconds after them, each counted from 0 up.
TEST_F(OscBundleTest, FrameTimeAsSecondsAndMicroseconds) {
  struct TimeCase {
    double time;
    const char *expected;
  };
  const TimeCase cases[] = {
      {0.0, "0 0"},
      {-0.0, "0 0"},
      {1.5, "1 500000"},
      {0.0000004, "0 0"},
      {0.0000006, "0 1"},
      {59.9999996, "60 0"},
      {3600.000001, "3600 1"},
      {2147483648.25, "0 250000"},  // 2^31 seconds: the count starts again
      {-1.0, "0 0"},
      {kInf, "0 0"},
      {-kInf, "0 0"},
      {kNaN, "0 0"},
  };
  for (const TimeCase &c : cases) {
    SCOPED_TRACE(c.time);
    Frame frame = emptyFrame();
    frame.time = c.time;
    const std::vector<std::string> messages = lines(frame, OscFrameTime::SecondsAndMicroseconds);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], std::string("/halvex/frame ,iii 1 ") + c.expected);
  }
}

TEST_F(OscBundleTest, TimeTagIsTheOneGiven) {
  for (uint64_t tag : {uint64_t{1}, uint64_t{0x0123456789abcdef}, ~uint64_t{0}}) {
    SCOPED_TRACE(tag);
    const OscBundle bundle =
        decoded(oscFrameBundle(fullFrame(), tag, OscFrameTime::SecondsAndMicroseconds));
    EXPECT_EQ(bundle.time.sec, static_cast<uint32_t>(tag >> 32));
    EXPECT_EQ(bundle.time.frac, static_cast<uint32_t>(tag));
  }
}

// NTP time: seconds since 1900 high, their fraction low.
TEST(OscTimeTag, IsNtpTime) {
  using std::chrono::nanoseconds;
  using std::chrono::system_clock;
  constexpr uint64_t k1970 = uint64_t{2208988800u} << 32;
  struct TagCase {
    const char *name;
    system_clock::time_point moment;
    uint64_t tag;
  };
  const TagCase cases[] = {
      {"1970", system_clock::time_point{}, k1970},
      {"1970 and 1.5 s", system_clock::time_point{} + std::chrono::milliseconds(1500),
       k1970 + (uint64_t{1} << 32) + 0x80000000u},
      {"1970 and 1 ns",
       system_clock::time_point{} +
           std::chrono::duration_cast<system_clock::duration>(nanoseconds(1)),
       k1970 + 4},  // 2^32 / 10^9, rounded down
      {"before 1970: 1970", system_clock::time_point{} - std::chrono::seconds(5), k1970},
      {"2026-01-01", system_clock::time_point{} + std::chrono::seconds(1767225600),
       (uint64_t{2208988800u} + 1767225600u) << 32},
  };
  for (const TagCase &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(oscTimeTag(c.moment), c.tag);
  }
}

}  // namespace
