// --record NAME.json replayed with --scene NAME.json and recorded again: the
// second recording holds what the first did.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "monitor_process.h"

namespace {

using namespace monitor_test;
namespace fs = std::filesystem;
using nlohmann::json;

struct Keyframe {
  double time;
  double v[7];  // x y z qw qx qy qz
};

// Per device, the rows of a keyframe CSV.
std::map<int, std::vector<Keyframe>> keyframesOf(const fs::path &csv) {
  std::map<int, std::vector<Keyframe>> devices;
  const std::vector<std::string> rows = lines(readFile(csv));
  EXPECT_EQ(rows.at(0), "time,device,x,y,z,qw,qx,qy,qz");
  for (size_t i = 1; i < rows.size(); ++i) {
    if (rows[i][0] == '#') continue;
    std::istringstream in(rows[i]);
    std::string cell;
    std::vector<double> cells;
    while (std::getline(in, cell, ',')) cells.push_back(std::strtod(cell.c_str(), nullptr));
    EXPECT_EQ(cells.size(), 9u) << rows[i];
    if (cells.size() != 9) continue;
    Keyframe k{cells[0], {}};
    for (int c = 0; c < 7; ++c) k.v[c] = cells[2 + c];
    devices[static_cast<int>(cells[1])].push_back(k);
  }
  return devices;
}

// The first recording's pose at `time`, between its rows; false outside them.
bool interpolate(const std::vector<Keyframe> &frames, double time, double v[7]) {
  for (size_t i = 1; i < frames.size(); ++i) {
    if (frames[i].time < time) continue;
    if (frames[i - 1].time > time) return false;
    const double span = frames[i].time - frames[i - 1].time;
    const double f = span > 0 ? (time - frames[i - 1].time) / span : 0.0;
    for (int c = 0; c < 7; ++c)
      v[c] = frames[i - 1].v[c] + f * (frames[i].v[c] - frames[i - 1].v[c]);
    return true;
  }
  return false;
}

struct Counted {
  double time;
  int trackers;
};

// "frame N time=T ... trackers=C ..." lines of plain output.
std::vector<Counted> trackerCounts(const std::string &out) {
  std::vector<Counted> frames;
  for (const std::string &line : lines(out)) {
    if (line.rfind("frame ", 0) != 0) continue;
    const size_t time = line.find(" time="), trackers = line.find(" trackers=");
    frames.push_back(
        {std::strtod(line.c_str() + time + 6, nullptr), std::atoi(line.c_str() + trackers + 10)});
  }
  return frames;
}

json devicesOf(const json &scene) {
  json devices = json::array();
  for (const json &device : scene.at("devices")) {
    devices.push_back({device.at("index"), device.at("class"), device.value("role", "")});
  }
  return devices;
}

TEST_F(MonitorTest, ARecordingReplaysAsItWasRecorded) {
  // Long enough for the default room's presses at 1, 3 and 5 s and tracker 7's
  // loss from 4.5 to 5 s.
  constexpr double kRate = 50.0;
  const fs::path first = scratch_ / "first.json", second = scratch_ / "second.json";
  const Outcome recorded =
      run({"--rate", "50", "--frames", "290", "--device", "0", "--record", first.string()});
  ASSERT_EQ(recorded.status, 0) << recorded.err;
  const Outcome replayed = run({"--rate", "50", "--frames", "300", "--device", "0", "--scene",
                                first.string(), "--record", second.string()});
  ASSERT_EQ(replayed.status, 0) << replayed.err;

  const json a = json::parse(readFile(first)), b = json::parse(readFile(second));
  EXPECT_EQ(devicesOf(a), devicesOf(b));
  EXPECT_EQ(devicesOf(a), json::parse(R"([[0, "hmd", ""], [3, "controller", "left_hand"],
                            [4, "controller", "right_hand"], [5, "generic_tracker", ""],
                            [6, "generic_tracker", ""], [7, "generic_tracker", ""]])"));

  // The same presses, at exactly the same places, each taken within a frame.
  ASSERT_EQ(a.at("events").size(), 3u);
  ASSERT_EQ(b.at("events").size(), a.at("events").size());
  for (size_t i = 0; i < a["events"].size(); ++i) {
    const json &was = a["events"][i], &is = b["events"][i];
    EXPECT_EQ(is.at("device"), was.at("device"));
    EXPECT_EQ(is.at("type"), "button_press");
    EXPECT_EQ(is.at("button"), "trigger");
    EXPECT_EQ(is.at("position"), was.at("position"));  // bit for bit
    const double late = is.at("time").get<double>() - was.at("time").get<double>();
    // The runtime's clock starts within InitOpenVRConnection, a little before the monitor's.
    EXPECT_GT(late, -0.01);
    EXPECT_LT(late, 2.0 / kRate);
  }

  // Poses where the first recording has rows on both sides.
  const auto was = keyframesOf(scratch_ / "first.csv"), is = keyframesOf(scratch_ / "second.csv");
  ASSERT_EQ(was.size(), is.size());
  size_t compared = 0;
  for (const auto &[device, rows] : is) {
    SCOPED_TRACE("device " + std::to_string(device));
    ASSERT_EQ(was.count(device), 1u);
    for (const Keyframe &row : rows) {
      double expected[7];
      if (!interpolate(was.at(device), row.time, expected)) continue;
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(row.v[c], expected[c], 5e-3) << "at " << row.time;
      double dot = 0.0;
      for (int c = 3; c < 7; ++c) dot += row.v[c] * expected[c];
      EXPECT_GT(std::fabs(dot), 0.9995) << "orientation at " << row.time;
      ++compared;
    }
  }
  EXPECT_GT(compared, 6u * 250u);

  // The tracker count of every frame away from a change in the first recording.
  const std::vector<Counted> before = trackerCounts(recorded.out);
  const std::vector<Counted> after = trackerCounts(replayed.out);
  size_t steady = 0;
  bool sawLoss = false;
  for (const Counted &frame : after) {
    std::vector<int> near;
    for (const Counted &earlier : before) {
      if (std::fabs(earlier.time - frame.time) < 2.0 / kRate) near.push_back(earlier.trackers);
    }
    if (near.size() < 3 ||
        std::adjacent_find(near.begin(), near.end(), std::not_equal_to<>()) != near.end()) {
      continue;
    }
    EXPECT_EQ(frame.trackers, near.front()) << "at " << frame.time;
    sawLoss = sawLoss || frame.trackers == 2;
    ++steady;
  }
  EXPECT_GT(steady, 250u);
  EXPECT_TRUE(sawLoss) << "no frame with tracker 7 lost compared";
}

}  // namespace
