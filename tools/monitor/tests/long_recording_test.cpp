// Recordings of the length and size a lab makes replay: the recorder's own
// code writes them (no test records for two hours), the monitor replays them
// through the real loader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <number_text/number_text.h>
#include <recording_format/keyframe_format.h>
#include <recording_format/replay_limits.h>
#include <simvr_scene/keyframe_stream.h>
#include <simvr_scene/scene_engine.h>
#include <simvr_scene/scene_files.h>
#include <nlohmann/json.hpp>

#include "monitor_process.h"
#include "outputs/scene_recorder.h"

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
    // The second frame, or the first when a loaded machine made the grid
    // skip the second slot (reading the recording takes a while).
    uint64_t taken = 0;
    for (const std::string &line : lines(replayed.out)) {
      if (line.rfind("frame ", 0) == 0) taken = std::stoull(line.substr(6));
    }
    ASSERT_TRUE(taken == 2 || (taken == 1 && replayed.skipped == 1)) << replayed.out;
    const std::string frame = std::to_string(taken);
    const std::string last = "index=" + std::to_string(4 + session.trackers) + " ";
    EXPECT_NE(replayed.out.find("tracker " + frame + " n=" + std::to_string(session.trackers - 1) +
                                " " + last),
              std::string::npos)
        << replayed.out;
    EXPECT_NE(replayed.out.find("device " + frame + " index=0 "), std::string::npos)
        << replayed.out;
    fs::remove(scratch_ / "session.csv");
  }
}

#if HALVEX_HOUR_LONG_RECORDING
// One of the process's memory figures from /proc/self/status, in bytes.
size_t statusBytes(const std::string &name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(name + ":", 0) == 0) return std::stoull(line.substr(name.size() + 1)) * 1024;
  }
  ADD_FAILURE() << name << " not in /proc/self/status";
  return 0;
}

// An hour at 1000 Hz, past the 512 MiB a recording once stopped at, replays
// from any time with a small part of the file's size in memory, and the
// monitor plays it from its 50th minute.
TEST_F(MonitorTest, AnHourAtAThousandHertzReplaysInLittleMemoryFromAnyTime) {
  const fs::path scene = scratch_ / "session.json";
  record(scene, {"an hour of the headset and two controllers at 1000 Hz", 1000, 3600, 0, 1});
  if (HasFatalFailure()) return;
  const uintmax_t size = fs::file_size(scratch_ / "session.csv");
  EXPECT_GT(size, uintmax_t{512} << 20);

  // The peak from here on: what loading and replaying take.
  std::ofstream("/proc/self/clear_refs") << "5";
  const size_t before = statusBytes("VmRSS");
  {
    simvr::scene::ParseResult loaded = simvr::scene::loadSceneFile(scene.string());
    ASSERT_TRUE(loaded.scene) << loaded.error;
    simvr::scene::SceneEngine engine(std::move(*loaded.scene));
    for (const double from : {3599.0, 0.5, 1800.25, 3000.0}) {
      SCOPED_TRACE(from);
      // At the times of the rows, each device exactly where it was recorded.
      const auto first = static_cast<uint64_t>(std::llround(from * 1000.0));
      for (uint64_t n = first; n < first + 2000 && n < 3600000; ++n) {
        const double recorded = static_cast<double>(n) / 1000.0;
        double t = 0.0;
        ASSERT_TRUE(number_text::parseDecimal(keyframe_format::timeText(recorded), t));
        const simvr::scene::Frame shown = engine.frameAt(t);
        for (const uint32_t index : {0u, 3u, 4u}) {
          const monitor::Pose want = poseAt(recorded, index);
          ASSERT_EQ(shown.devices[index].pose.m[0][3], want.x) << index << " at " << t;
          ASSERT_EQ(shown.devices[index].pose.m[1][3], want.y) << index << " at " << t;
        }
      }
    }
  }
  const size_t peak = statusBytes("VmHWM");
  // Held, its 10.8 million rows would take 690 MB.
  EXPECT_LT(peak - std::min(peak, before), size / 64) << "peak " << peak << ", before " << before;

  // The monitor, from 50 minutes in: the headset where it was then.
  const Outcome replayed = run(
      {"--scene", scene.string(), "--from", "3000", "--plain", "--frames", "1", "--device", "0"});
  ASSERT_EQ(replayed.status, 0) << replayed.err;
  const monitor::Pose then = poseAt(3000.0, 0);
  const size_t at = replayed.out.find("device 1 index=0 x=");
  ASSERT_NE(at, std::string::npos) << replayed.out;
  const double x = std::stod(replayed.out.substr(at + 19));
  EXPECT_NEAR(x, then.x, 0.05) << replayed.out;
  fs::remove(scratch_ / "session.csv");
}
#endif

// A tracker lost and found again in every other frame, past the most pose-loss
// intervals a scene lists: the recording goes on, warns once, and its scene
// lists as many as it holds and replays.
TEST_F(MonitorTest, ARecordingPastTheIntervalsASceneListsGoesOnAndKeepsThoseThatFit) {
  const fs::path scene = scratch_ / "flicker.json";
  monitor::SceneRecorder recorder(scene.string(), 1000);
  ASSERT_TRUE(recorder.open().goesOn());
  monitor::Frame frame{};
  const uint64_t frames = 2 * replay_limits::kMaxTimelineEntries + 2000;
  ::testing::internal::CaptureStderr();
  for (uint64_t number = 1; number <= frames; ++number) {
    frame.number = number;
    frame.time = static_cast<double>(number - 1) / 1000.0;
    frame.connected = true;
    frame.trackers.clear();
    frame.lost.clear();
    if (number % 2 == 1) {
      frame.trackers.push_back({0, {5, poseAt(frame.time, 5)}});
    } else {
      frame.lost.push_back(5);
    }
    const monitor::OutputResult result = recorder.frame(frame);
    ASSERT_TRUE(result.goesOn()) << result.error();
  }
  ASSERT_TRUE(recorder.finish().goesOn());
  const std::string warnings = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(warnings, "halvex-monitor: warning: " + scene.string() +
                          " lists the first 100000 role changes, presence and pose-loss "
                          "intervals, the most a scene holds; later ones are left out (the "
                          "recording goes on)\n");
  // The scene lists as many as it holds.
  const nlohmann::json listed = nlohmann::json::parse(readFile(scene));
  ASSERT_EQ(listed["devices"].size(), 1u);
  EXPECT_EQ(listed["devices"][0]["pose_lost"].size(), replay_limits::kMaxTimelineEntries);
  // Every frame is in the keyframes: a row where the tracker was seen, a
  // #lost mark where it was not.
  size_t rows = 0, marks = 0;
  for (const std::string &line : lines(readFile(scratch_ / "flicker.csv"))) {
    if (line.rfind("#lost,", 0) == 0 && line.substr(line.size() - 2) == ",5") ++marks;
    if (!line.empty() && line.front() != '#') ++rows;
  }
  EXPECT_EQ(rows, 1 + frames / 2);
  EXPECT_EQ(marks, frames / 2);
  // Replayed, the marks tell every loss, those the scene left out too: the
  // tracker is lost in each frame it was, tracked in the others.
  simvr::scene::ParseResult loaded = simvr::scene::loadSceneFile(scene.string());
  ASSERT_TRUE(loaded.scene) << loaded.error;
  ASSERT_EQ(loaded.scene->devices.size(), 1u);
  simvr::scene::SceneEngine engine(std::move(*loaded.scene));
  for (const uint64_t number : {uint64_t{1}, uint64_t{2}, frames - 1, frames}) {
    const double time = static_cast<double>(number - 1) / 1000.0;
    EXPECT_EQ(engine.frameAt(time).devices[5].poseIsValid, number % 2 == 1) << number;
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
