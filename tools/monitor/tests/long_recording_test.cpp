// Recordings of the length and size a lab makes replay: the recorder's own
// code writes them (no test records for two hours), the monitor replays them
// through the real loader.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "monitor_process.h"
#include "scene_recorder.h"

namespace {

using namespace monitor_test;
namespace fs = std::filesystem;

// A pose that moves with time, every value with all its digits, as a tracked
// device gives them.
monitor::Pose poseAt(double t, uint32_t index) {
  const double a = t * 0.7 + index;
  const double qw = std::cos(a / 2), qy = std::sin(a / 2);
  return {static_cast<float>(0.5 * std::cos(a) + index * 0.01),
          static_cast<float>(1.0 + 0.2 * std::sin(1.3 * a)),
          static_cast<float>(0.5 * std::sin(a) - 0.3),
          static_cast<float>(qw),
          0.0,
          static_cast<float>(qy),
          0.0};
}

struct Session {
  const char *name;
  double rate;
  double seconds;
  uint32_t trackers;  // generic trackers from index 5 on, besides the headset and two controllers
  size_t pressesPerSecond;
};

// Writes the session with the recorder: the headset as --device 0, the hands
// at 3 and 4, the trackers after them.
void record(const fs::path &scene, const Session &session) {
  monitor::SceneRecorder recorder(scene.string(), session.rate);
  monitor::OutputResult result = recorder.open();
  ASSERT_TRUE(result.goesOn()) << result.error();
  result = recorder.connected({});
  ASSERT_TRUE(result.goesOn()) << result.error();
  const auto frames = static_cast<uint64_t>(session.seconds * session.rate);
  const auto pressEvery = static_cast<uint64_t>(session.rate) / session.pressesPerSecond;
  monitor::Frame frame{};
  for (uint64_t number = 1; number <= frames; ++number) {
    const double t = static_cast<double>(number - 1) / session.rate;
    frame.number = number;
    frame.time = t;
    frame.connected = true;
    frame.controllers = {{true, {3, poseAt(t, 3)}}, {false, {4, poseAt(t, 4)}}};
    frame.trackers.clear();
    for (uint32_t n = 0; n < session.trackers; ++n) {
      frame.trackers.push_back({n, {5 + n, poseAt(t, 5 + n)}});
    }
    frame.devices = {{0, poseAt(t, 0)}};
    frame.presses.clear();
    if (number % pressEvery == 0) {
      const monitor::Pose at = poseAt(t, 4);
      frame.presses.push_back(at);
    }
    result = recorder.frame(frame);
    ASSERT_TRUE(result.goesOn()) << result.error();
  }
  result = recorder.finish();
  ASSERT_TRUE(result.goesOn()) << result.error();
}

TEST_F(MonitorTest, LongAndWideRecordingsReplay) {
  const Session sessions[] = {
      {"two hours of the default room and its headset at 90 Hz", 90, 7200, 3, 1},
      {"30 s of 64 devices at 1000 Hz", 1000, 30, 59, 100},
  };
  for (const Session &session : sessions) {
    SCOPED_TRACE(session.name);
    const fs::path scene = scratch_ / "session.json";
    record(scene, session);
    if (HasFatalFailure()) return;
    // Past what the runtime once read whole.
    EXPECT_GT(fs::file_size(scratch_ / "session.csv"), 64u << 20);
    // One replay: the runtime reads the whole recording once per connection.
    const Outcome replayed =
        run({"--scene", scene.string(), "--plain", "--frames", "2", "--device", "0"});
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_NE(replayed.out.find("left=3 right=4 trackers=" + std::to_string(session.trackers)),
              std::string::npos)
        << replayed.out;
    const std::string last = "index=" + std::to_string(4 + session.trackers) + " ";
    EXPECT_NE(replayed.out.find("tracker 2 n=" + std::to_string(session.trackers - 1) + " " + last),
              std::string::npos)
        << replayed.out;
    EXPECT_NE(replayed.out.find("device 2 index=0 "), std::string::npos) << replayed.out;
    fs::remove(scratch_ / "session.csv");
  }
}

// A file that would grow past its limit takes nothing more and is kept to its
// last whole frame, which a replay reads.
TEST_F(MonitorTest, ARecordingEndsAtItsLimitKeepingItsWholeFrames) {
  const fs::path path = scratch_ / "limited.csv";
  monitor::KeptFile file(path.string(), 100);
  std::string error;
  ASSERT_TRUE(file.open(error)) << error;
  ASSERT_TRUE(file.append(std::string(60, 'a') + "\n", error)) << error;
  file.markComplete();
  ASSERT_TRUE(file.append(std::string(30, 'b'), error)) << error;
  EXPECT_FALSE(file.append(std::string(20, 'c'), error));
  EXPECT_EQ(error,
            "stopped recording: " + path.string() +
                " holds 100 bytes, the most a scene replays (it keeps the frames up to here)");
  EXPECT_FALSE(file.append("d", error));
  ASSERT_TRUE(file.commit(error)) << error;
  EXPECT_EQ(readFile(path), std::string(60, 'a') + "\n");
}

}  // namespace
