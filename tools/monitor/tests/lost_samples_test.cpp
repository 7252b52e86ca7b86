// Poses that are not valid, as --csv records them (#lost marks, no rows) and
// --json says them ("lost"), and the recording replayed: the simulated
// runtime's scene engine answers the loss at the very times recorded.
#include <gtest/gtest.h>

#include <recording_format/keyframe_format.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <simvr_scene/scene_engine.h>
#include <simvr_scene/scene_files.h>

#include "monitor_process.h"

namespace {

using namespace monitor_test;
namespace fs = std::filesystem;
using nlohmann::json;

// Tracker 5 lost from 2 to 3 s; the left controller's pose not valid from 1
// to 1.5 s, which only the runtime tells; the headset always tracked.
constexpr const char *kLosingScene = R"({
  "devices": [
    {"index": 0, "class": "hmd", "motion": {"type": "static", "position": [0, 1.7, 0]}},
    {"index": 3, "class": "controller", "role": "left_hand", "pose_lost": [{"from": 1, "to": 1.5}],
     "motion": {"type": "line", "from": [-0.3, 1, -0.4], "to": [-0.1, 1.2, -0.4], "period": 2}},
    {"index": 5, "class": "generic_tracker", "pose_lost": [{"from": 2, "to": 3}],
     "motion": {"type": "circle", "centre": [0, 1, 0], "radius": 0.5, "period": 4}}
  ]
})";

// The devices recorded in one frame of the CSV, by the frame's time as written.
struct CsvFrame {
  std::set<int> rows;
  std::set<int> lost;
};

std::map<std::string, CsvFrame> framesOf(const std::string &csv) {
  std::map<std::string, CsvFrame> frames;
  const std::vector<std::string> rows = lines(csv);
  EXPECT_EQ(rows.at(0), keyframe_format::kHeader);
  for (size_t i = 1; i < rows.size(); ++i) {
    std::istringstream in(rows[i]);
    std::string first, time, cell;
    std::getline(in, first, ',');
    if (first == "#lost") {
      std::getline(in, time, ',');
      while (std::getline(in, cell, ',')) frames[time].lost.insert(std::atoi(cell.c_str()));
    } else if (first.front() != '#') {  // '# ' lines name the clocks and skips
      std::getline(in, cell, ',');
      frames[first].rows.insert(std::atoi(cell.c_str()));
    }
  }
  return frames;
}

// Whether `time` is inside [from, to) clear of its ends: away from an edge the
// monitor's clock and the runtime's (a few milliseconds apart) agree.
bool within(double time, double from, double to) { return time > from + 0.1 && time < to - 0.1; }
bool outside(double time, double from, double to) { return time < from - 0.1 || time > to + 0.1; }

// The scene that replays devices 3 and 5 from `csv` at their recorded times.
std::string replayScene(const std::string &csv) {
  return R"({"devices": [
    {"index": 3, "class": "controller", "role": "left_hand",
     "motion": {"type": "keyframes", "file": ")" +
         csv + R"(", "device": 3, "shift": false}},
    {"index": 5, "class": "generic_tracker",
     "motion": {"type": "keyframes", "file": ")" +
         csv + R"(", "device": 5, "shift": false}}]})";
}

std::unique_ptr<simvr::scene::SceneEngine> engineOf(const fs::path &scene) {
  simvr::scene::ParseResult parsed = simvr::scene::loadSceneFile(scene.string());
  EXPECT_TRUE(parsed.scene) << parsed.error;
  if (!parsed.scene) return nullptr;
  return std::make_unique<simvr::scene::SceneEngine>(std::move(*parsed.scene));
}

TEST_F(MonitorTest, PosesLostAreMarkedInTheCsvAndReplayLostAtTheSameTimes) {
  const fs::path scene = scratch_ / "losing.json", csv = scratch_ / "rec.csv";
  std::ofstream(scene) << kLosingScene;
  const Outcome result = run({"--scene", scene.string(), "--rate", "20", "--frames", "80",
                              "--device", "0", "--json", "--csv", csv.string()});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string text = readFile(csv);
  const std::map<std::string, CsvFrame> frames = framesOf(text);
  const std::vector<std::string> out = lines(result.out);
  // 80 slots of the grid; a loaded machine may skip some, in the CSV and the
  // stream alike.
  ASSERT_LE(out.size(), 80u);
  ASSERT_EQ(frames.size(), out.size());

  size_t trackerMarks = 0, handMarks = 0;
  for (const std::string &line : out) {
    const json frame = json::parse(line);
    const double time = frame.at("time").get<double>();
    const std::string key = keyframe_format::timeText(time);
    SCOPED_TRACE("at " + key);
    ASSERT_EQ(frames.count(key), 1u);
    const CsvFrame &recorded = frames.at(key);
    // Every device of every frame once: a row, or a place in the mark.
    EXPECT_EQ(recorded.rows.count(0), 1u);
    for (int device : {3, 5}) {
      EXPECT_EQ(recorded.rows.count(device) + recorded.lost.count(device), 1u) << device;
    }
    // The stream says what the CSV does.
    EXPECT_EQ(frame.at("lost"), json(std::vector<int>(recorded.lost.begin(), recorded.lost.end())));
    if (within(time, 2, 3)) {
      EXPECT_EQ(recorded.lost.count(5), 1u);
    }
    if (outside(time, 2, 3)) {
      EXPECT_EQ(recorded.rows.count(5), 1u);
    }
    if (within(time, 1, 1.5)) {
      EXPECT_EQ(recorded.lost.count(3), 1u);
    }
    if (outside(time, 1, 1.5)) {
      EXPECT_EQ(recorded.rows.count(3), 1u);
    }
    trackerMarks += recorded.lost.count(5);
    handMarks += recorded.lost.count(3);
  }
  EXPECT_GE(trackerMarks, 15u);  // 20 frames a second for a second
  EXPECT_GE(handMarks, 7u);

  // Replayed: lost exactly where marked, tracked where rows are. A CSV of
  // before the marks (the same without them) replays every row as tracked.
  std::string unmarked;
  for (const std::string &line : lines(text)) {
    if (line.rfind("#lost,", 0) != 0) unmarked += line + "\n";
  }
  std::ofstream(scratch_ / "old.csv") << unmarked;
  std::ofstream(scratch_ / "replay.json") << replayScene("rec.csv");
  std::ofstream(scratch_ / "replay-old.json") << replayScene("old.csv");
  const auto replay = engineOf(scratch_ / "replay.json");
  const auto old = engineOf(scratch_ / "replay-old.json");
  ASSERT_TRUE(replay && old);
  for (const auto &[key, recorded] : frames) {
    SCOPED_TRACE("at " + key);
    const double time = std::strtod(key.c_str(), nullptr);
    const simvr::scene::Frame replayed = replay->frameAt(time), oldReplayed = old->frameAt(time);
    for (int device : {3, 5}) {
      EXPECT_EQ(replayed.devices.at(device).poseIsValid, recorded.rows.count(device) == 1)
          << device;
      EXPECT_TRUE(oldReplayed.devices.at(device).poseIsValid) << device;
    }
  }
}

}  // namespace
