// --record NAME.json replayed with --scene NAME.json and recorded again: the
// second recording holds what the first did.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <simvr_scene/scene_engine.h>
#include <simvr_scene/scene_files.h>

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
  const auto after = std::lower_bound(frames.begin(), frames.end(), time,
                                      [](const Keyframe &k, double t) { return k.time < t; });
  if (after == frames.begin() || after == frames.end()) return false;
  const Keyframe &from = *(after - 1), &to = *after;
  const double span = to.time - from.time;
  const double f = span > 0 ? (time - from.time) / span : 0.0;
  for (int c = 0; c < 7; ++c) v[c] = from.v[c] + f * (to.v[c] - from.v[c]);
  return true;
}

// The runtime's clock starts inside InitOpenVRConnection, the monitor's once it
// returns: the two runs' clocks differ by a few milliseconds, by tens of them
// under a sanitizer on a busy machine. A replayed pose is compared with the
// recorded path at the best matching time within this slack.
constexpr double kClockSlack = 0.1;

// Whether each of a replayed row's values lies on the recorded path of that
// value near the row's time. A frame's queries are separate calls, each
// answered from the runtime's state at its own moment: a process descheduled
// between them mixes moments, but every value still lies on its own path.
// Between two rows the interpolated quaternion is shorter than 1, and either
// sign is the same orientation: the sign is taken from the row's time.
bool onThePath(const std::vector<Keyframe> &path, const Keyframe &row, std::string &why) {
  double at[7];
  if (!interpolate(path, row.time, at)) return true;  // nothing to judge it by
  double dot = 0.0;
  for (int c = 3; c < 7; ++c) dot += row.v[c] * at[c];
  const double sign = dot < 0 ? -1.0 : 1.0;
  constexpr double kTolerance = 1e-3;  // metres, and quaternion components
  for (int c = 0; c < 7; ++c) {
    bool found = false;
    double nearest = INFINITY;
    for (double shift = -kClockSlack; shift <= kClockSlack && !found; shift += 0.0005) {
      double v[7];
      if (!interpolate(path, row.time + shift, v)) continue;
      const double off = std::fabs(row.v[c] - (c < 3 ? 1.0 : sign) * v[c]);
      nearest = std::min(nearest, off);
      found = off < kTolerance;
    }
    if (!found) {
      why = "value " + std::to_string(c) + " is " + std::to_string(nearest) + " off";
      return false;
    }
  }
  return true;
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

// The time of the replay's first frame at or after `time`: the frame in which
// a change due then is seen at the latest, however late that frame came
// (the runtime's clock is ahead of the monitor's, if anything). Infinite
// when the replay ended before.
double frameAfter(const std::vector<Counted> &frames, double time) {
  const auto next =
      std::find_if(frames.begin(), frames.end(), [&](const Counted &c) { return c.time >= time; });
  return next == frames.end() ? INFINITY : next->time;
}

// How much later than that frame a change may be recorded: events queued
// behind others are taken a few frames on.
constexpr double kFramesBehind = 0.1;

json devicesOf(const json &scene) {
  json devices = json::array();
  for (const json &device : scene.at("devices")) {
    devices.push_back({device.at("index"), device.at("class"), device.value("role", "")});
  }
  return devices;
}

struct Press {
  double time;
  std::string device, type, button, position;  // the position as written: x,y,z
};

// The rows of an event CSV.
std::vector<Press> pressesOf(const fs::path &csv) {
  const std::vector<std::string> rows = lines(readFile(csv));
  EXPECT_EQ(rows.at(0), "time,device,type,button,x,y,z");
  std::vector<Press> presses;
  for (size_t i = 1; i < rows.size(); ++i) {
    if (rows[i].empty() || rows[i][0] == '#') continue;  // the clocks, as the runtime skips them
    std::istringstream in(rows[i]);
    std::string time;
    Press p;
    std::getline(in, time, ',');
    std::getline(in, p.device, ',');
    std::getline(in, p.type, ',');
    std::getline(in, p.button, ',');
    std::getline(in, p.position);
    p.time = std::strtod(time.c_str(), nullptr);
    presses.push_back(p);
  }
  return presses;
}

// The same presses, at exactly the same places, each taken in the first of
// the replay's frames that could take it or soon after; all of them but one
// the replay may have ended before it reached.
void expectSamePresses(const std::vector<Press> &pressed, const std::vector<Press> &pressedAgain,
                       const std::vector<Counted> &replayedFrames, double replayEnd,
                       size_t least = 3) {
  ASSERT_GE(pressed.size(), least);
  EXPECT_LE(pressedAgain.size(), pressed.size());
  for (size_t i = 0; i < pressed.size(); ++i) {
    const Press &was = pressed[i];
    if (i >= pressedAgain.size()) {
      EXPECT_GT(was.time, replayEnd - 0.1) << "press " << i << " lost";
      continue;
    }
    const Press &is = pressedAgain[i];
    EXPECT_EQ(is.device, was.device);
    EXPECT_EQ(is.type, "button_press");
    EXPECT_EQ(is.button, "trigger");
    EXPECT_EQ(is.position, was.position);  // bit for bit
    EXPECT_GT(is.time, was.time - kClockSlack);
    EXPECT_LE(is.time, frameAfter(replayedFrames, was.time) + kFramesBehind)
        << "press " << i << " at " << was.time;
  }
}

// The replayed poses on the recorded path, where the first recording has
// rows on both sides. Only a process descheduled for longer than the clocks'
// slack in the middle of a frame's queries records a row off the path: such
// rows are rare; a fault of the replay moves most rows, so one in a hundred
// may stray and no more. How many rows lie where both recordings have rows
// depends on the two runs' clocks, not on the replay: at least half of the
// second recording's rows are compared (all but its first and last tenth of
// a second when the two runs keep the same pace).
void expectSamePoses(const fs::path &firstCsv, const fs::path &secondCsv) {
  const auto was = keyframesOf(firstCsv), is = keyframesOf(secondCsv);
  ASSERT_EQ(was.size(), is.size());
  size_t compared = 0, rows = 0;
  std::string strays;
  size_t strayCount = 0;
  for (const auto &[device, replayed] : is) {
    ASSERT_EQ(was.count(device), 1u) << "device " << device;
    const std::vector<Keyframe> &path = was.at(device);
    rows += replayed.size();
    for (const Keyframe &row : replayed) {
      if (row.time < path.front().time + kClockSlack || row.time > path.back().time - kClockSlack) {
        continue;
      }
      std::string why;
      if (!onThePath(path, row, why)) {
        ++strayCount;
        if (strayCount <= 10) {
          strays += "\n  device " + std::to_string(device) + " at " + std::to_string(row.time) +
                    ": " + why;
        }
      }
      ++compared;
    }
  }
  EXPECT_GT(compared * 2, rows) << compared << " of " << rows << " rows compared";
  EXPECT_LE(strayCount * 100, compared)
      << strayCount << " of " << compared << " rows off the recorded path, the first:" << strays;
}

// Whether the first recording's tracker count is steady around `time`: the
// two frames of it before and the two after agree; that count, or -1.
int steadyCount(const std::vector<Counted> &frames, double time) {
  const auto next =
      std::find_if(frames.begin(), frames.end(), [&](const Counted &c) { return c.time > time; });
  if (next - frames.begin() < 2 || frames.end() - next < 2) return -1;
  const int count = next->trackers;
  if ((next - 2)->trackers != count || (next - 1)->trackers != count ||
      (next + 1)->trackers != count) {
    return -1;
  }
  return count;
}

// The tracker count of every frame away from a change in the first
// recording, the same in the second; most frames are away from one.
void expectSameTrackerCounts(const std::vector<Counted> &before,
                             const std::vector<Counted> &after) {
  size_t steady = 0;
  for (const Counted &frame : after) {
    const int count = steadyCount(before, frame.time);
    if (count < 0) continue;
    EXPECT_EQ(frame.trackers, count) << "at " << frame.time;
    ++steady;
  }
  EXPECT_GT(steady * 2, after.size()) << steady << " of " << after.size() << " frames compared";
}

// The recording as the simulated runtime replays it, looked at in-process at
// the very times it holds: each device's pose at each of its rows is that
// row, and the generic trackers at each frame of the recorded run are those
// the run counted, tracker 7's loss among them. No clock but the recording's.
void expectTheReplayedSceneAtTheRecordedTimes(const fs::path &sceneJson, const fs::path &csv,
                                              const std::vector<Counted> &recorded) {
  simvr::scene::ParseResult parsed = simvr::scene::loadSceneFile(sceneJson.string());
  ASSERT_TRUE(parsed.scene) << parsed.error;
  const simvr::scene::SceneEngine engine(std::move(*parsed.scene));
  size_t rows = 0;
  for (const auto &[device, path] : keyframesOf(csv)) {
    for (const Keyframe &row : path) {
      SCOPED_TRACE("device " + std::to_string(device) + " at " + std::to_string(row.time));
      const simvr::scene::Frame replayed = engine.frameAt(row.time);
      const vr::HmdMatrix34_t &m = replayed.devices.at(device).pose;
      // The rotation the row's quaternion makes, beside the replayed one: the
      // runtime keeps floats. Each component was a call of its own: a run
      // descheduled between them recorded a quaternion a little off unit
      // length, which the replay takes as the orientation it points to.
      const double length = std::sqrt(row.v[3] * row.v[3] + row.v[4] * row.v[4] +
                                      row.v[5] * row.v[5] + row.v[6] * row.v[6]);
      const double w = row.v[3] / length, x = row.v[4] / length, y = row.v[5] / length,
                   z = row.v[6] / length;
      const double rotation[3][3] = {
          {1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
          {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
          {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
      for (int r = 0; r < 3; ++r) {
        EXPECT_NEAR(m.m[r][3], row.v[r], 1e-6) << "position " << r;
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(m.m[r][c], rotation[r][c], 1e-5) << r << c;
      }
      if (::testing::Test::HasFailure()) return;
      ++rows;
    }
  }
  EXPECT_GT(rows, 0u);
  bool sawLoss = false;
  for (const Counted &frame : recorded) {
    const int count = steadyCount(recorded, frame.time);
    if (count < 0) continue;
    const simvr::scene::Frame replayed = engine.frameAt(frame.time);
    int trackers = 0;
    for (const simvr::DeviceState &state : replayed.devices) {
      trackers += state.deviceClass == vr::TrackedDeviceClass_GenericTracker && state.connected &&
                  state.poseIsValid;
    }
    EXPECT_EQ(trackers, count) << "at " << frame.time;
    sawLoss = sawLoss || count == 2;
  }
  EXPECT_TRUE(sawLoss) << "no frame with tracker 7 lost recorded";
}

TEST_F(MonitorTest, ARecordingReplaysAsItWasRecorded) {
  // Long enough for the default room's presses at 1, 3 and 5 s and tracker 7's
  // loss from 4.5 to 5 s.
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
  const std::vector<Counted> before = trackerCounts(recorded.out);
  const std::vector<Counted> after = trackerCounts(replayed.out);
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(a.at("event_file"), "first-events.csv");
  expectSamePresses(pressesOf(scratch_ / "first-events.csv"),
                    pressesOf(scratch_ / "second-events.csv"), after, after.back().time);
  expectTheReplayedSceneAtTheRecordedTimes(first, scratch_ / "first.csv", before);
  expectSamePoses(scratch_ / "first.csv", scratch_ / "second.csv");
  expectSameTrackerCounts(before, after);
}

// Times two recordings give the same change (or a scene's, and the recording
// of it): the replay's no earlier than its clock allows, and no later than the
// first of its frames that could see it (or soon after).
void expectSameTimes(const json &was, const json &is, const std::vector<Counted> &replayedFrames,
                     const std::string &what) {
  const double recorded = was.get<double>(), replayed = is.get<double>();
  EXPECT_GT(replayed, recorded - kClockSlack - 0.05) << what;
  EXPECT_LE(replayed, frameAfter(replayedFrames, recorded) + kFramesBehind)
      << what << " at " << recorded;
}

// The role changes of two recordings: the same hands to the same devices at
// about the same times.
void expectSameRoleChanges(const json &a, const json &b,
                           const std::vector<Counted> &replayedFrames) {
  const json none = json::array();
  const json &was = a.contains("role_changes") ? a.at("role_changes") : none;
  const json &is = b.contains("role_changes") ? b.at("role_changes") : none;
  ASSERT_EQ(is.size(), was.size()) << a.dump() << "\n" << b.dump();
  for (size_t i = 0; i < was.size(); ++i) {
    EXPECT_EQ(is[i].at("role"), was[i].at("role"));
    EXPECT_EQ(is[i].value("device", -1), was[i].value("device", -1));
    expectSameTimes(was[i].at("time"), is[i].at("time"), replayedFrames,
                    "role change " + std::to_string(i));
  }
}

// A device's intervals of `field`, without those of a frame or so: a frame's
// queries are separate calls, and a tracker listed after one that is lost or
// found between them may miss that frame's list.
json intervalsOf(const json &device, const char *field) {
  json kept = json::array();
  if (!device.contains(field)) return kept;
  for (const json &interval : device.at(field)) {
    const bool glitch = std::string(field) == "pose_lost" &&
                        interval.at("to").get<double>() - interval.at("from").get<double>() < 0.05;
    if (!glitch) kept.push_back(interval);
  }
  return kept;
}

// When each device was there and lost: the same intervals at about the same
// times. The last interval of each may run to the end of its recording, which
// differ.
void expectSameIntervals(const json &a, const json &b, const char *field,
                         const std::vector<Counted> &replayedFrames) {
  for (size_t d = 0; d < a.at("devices").size(); ++d) {
    const json was = intervalsOf(a.at("devices")[d], field);
    const json is = intervalsOf(b.at("devices")[d], field);
    const std::string what =
        std::string(field) + " of device " + a.at("devices")[d].at("index").dump();
    ASSERT_EQ(is.size(), was.size()) << what << "\n" << was.dump() << "\n" << is.dump();
    for (size_t i = 0; i < was.size(); ++i) {
      expectSameTimes(was[i].at("from"), is[i].at("from"), replayedFrames, what);
      if (i + 1 < was.size()) {
        expectSameTimes(was[i].at("to"), is[i].at("to"), replayedFrames, what);
      }
    }
  }
}

struct RoundTrip {
  const char *name;
  std::string scene;              // the session a recording is made of
  std::vector<std::string> args;  // the monitor's, besides the scene and the recording
  int frames;                     // at 50 Hz
  size_t presses;                 // at least so many recorded
  // What the first recording holds, given the frames of its run.
  std::function<void(const json &recorded, const std::vector<Counted> &frames)> check;
};

// A static device in `index` of `deviceClass`, with `extra` fields.
std::string device(int index, const char *deviceClass, const std::string &extra = "") {
  return R"({"index": )" + std::to_string(index) + R"(, "class": ")" + deviceClass +
         R"(", "motion": {"type": "circle", "centre": [0, 1, 0], "radius": 0.3, "period": 2.0,
         "phase": )" +
         std::to_string(index * 0.1) + "}" + extra + "}";
}

// Each session is recorded, the recording replayed and recorded again, and the
// two recordings compared by device, role, presence, presses and poses.
TEST_F(MonitorTest, SessionsRecordedAndReplayedAgree) {
  std::string storm;
  for (int i = 0; i < 8; ++i) {
    storm += std::string(i == 0 ? "" : ", ") + R"({"time": 0.2, "every": 0.02, "device": 4,
        "type": "button_press", "button": "trigger"})";
  }
  std::string many;
  for (int i = 5; i < 40; ++i) many += ", " + device(i, "generic_tracker");
  const RoundTrip trips[] = {
      {"the left hand passing from a controller switched off to another",
       R"({"devices": [)" + device(0, "hmd") + ", " +
           device(3, "controller",
                  R"(, "role": "left_hand", "present": [{"from": 0, "to": 1.0}])") +
           ", " + device(4, "controller", R"(, "role": "right_hand")") + ", " +
           device(5, "controller", R"(, "present": [{"from": 1.0, "to": 1e6}])") +
           R"(], "role_changes": [{"time": 1.0, "role": "left_hand", "device": 5}]})",
       {"--device", "0"},
       100,
       0,
       [](const json &recorded, const std::vector<Counted> &frames) {
         const json &devices = recorded.at("devices");
         ASSERT_EQ(devices.size(), 4u) << recorded.dump();
         EXPECT_EQ(devices[1].at("role"), "left_hand");
         EXPECT_EQ(devices[3].at("index"), 5);
         EXPECT_EQ(devices[3].at("class"), "controller");
         EXPECT_FALSE(devices[3].contains("role"));
         ASSERT_EQ(devices[1].at("present").size(), 1u);
         expectSameTimes(1.0, devices[1].at("present")[0].at("to"), frames, "left hand gone");
         expectSameTimes(1.0, devices[3].at("present")[0].at("from"), frames, "device 5 there");
         ASSERT_EQ(recorded.at("role_changes").size(), 1u) << recorded.dump();
         EXPECT_EQ(recorded.at("role_changes")[0].at("device"), 5);
         EXPECT_EQ(recorded.at("role_changes")[0].at("role"), "left_hand");
       }},
      {"a press storm, eight presses a frame",
       R"({"devices": [)" + device(4, "controller", R"(, "role": "right_hand")") +
           R"(], "events": [)" + storm + "]}",
       {},
       60,
       8 * 30,
       [](const json &recorded, const std::vector<Counted> &) {
         EXPECT_EQ(recorded.at("event_file"), "first-events.csv");
       }},
      {"slots asked for with no device there",
       R"({"devices": [)" + device(0, "hmd") + "]}",
       {"--device", "0", "--device", "10", "--device", "63"},
       40,
       0,
       [](const json &recorded, const std::vector<Counted> &) {
         ASSERT_EQ(recorded.at("devices").size(), 1u) << recorded.dump();
         EXPECT_EQ(recorded.at("devices")[0].at("index"), 0);
       }},
      {"many devices for a while",
       R"({"devices": [)" + device(0, "hmd") + ", " +
           device(3, "controller", R"(, "role": "left_hand")") + many + "]}",
       {"--device", "0"},
       100,
       0,
       [](const json &recorded, const std::vector<Counted> &) {
         EXPECT_EQ(recorded.at("devices").size(), 37u);
       }},
      {"a tracker losing its pose",
       R"({"devices": [)" +
           device(5, "generic_tracker",
                  R"(, "pose_lost": [{"from": 0.5, "to": 0.8}, {"from": 1.2, "to": 1.5}])") +
           ", " + device(6, "generic_tracker") + "]}",
       {},
       100,
       0,
       [](const json &recorded, const std::vector<Counted> &frames) {
         const json &lost = recorded.at("devices")[0].at("pose_lost");
         ASSERT_EQ(lost.size(), 2u) << recorded.dump();
         expectSameTimes(0.5, lost[0].at("from"), frames, "first loss");
         expectSameTimes(1.5, lost[1].at("to"), frames, "second loss's end");
       }},
  };
  for (const RoundTrip &trip : trips) {
    SCOPED_TRACE(trip.name);
    const fs::path dir = scratch_ / ("trip-" + std::to_string(&trip - trips));
    fs::create_directories(dir);
    const fs::path source = dir / "source.json", first = dir / "first.json",
                   second = dir / "second.json";
    std::ofstream(source) << trip.scene;
    std::vector<std::string> args = trip.args;
    for (const char *option : {"--plain", "--rate", "50"}) args.push_back(option);
    std::vector<std::string> recording = args, replaying = args;
    for (const std::string &more :
         {std::string("--frames"), std::to_string(trip.frames), std::string("--scene"),
          source.string(), std::string("--record"), first.string()}) {
      recording.push_back(more);
    }
    for (const std::string &more :
         {std::string("--frames"), std::to_string(trip.frames + 10), std::string("--scene"),
          first.string(), std::string("--record"), second.string()}) {
      replaying.push_back(more);
    }
    const Outcome recorded = run(recording);
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    const Outcome replayed = run(replaying);
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    const json a = json::parse(readFile(first)), b = json::parse(readFile(second));
    trip.check(a, trackerCounts(recorded.out));
    EXPECT_EQ(devicesOf(a), devicesOf(b));
    const std::vector<Counted> replayedFrames = trackerCounts(replayed.out);
    ASSERT_FALSE(replayedFrames.empty());
    expectSameRoleChanges(a, b, replayedFrames);
    expectSameIntervals(a, b, "present", replayedFrames);
    expectSameIntervals(a, b, "pose_lost", replayedFrames);
    const std::vector<Press> pressed = pressesOf(dir / "first-events.csv");
    if (trip.presses > 0) {
      expectSamePresses(pressed, pressesOf(dir / "second-events.csv"), replayedFrames, 1e6,
                        trip.presses);
    } else {
      EXPECT_TRUE(pressed.empty());
    }
    expectSamePoses(dir / "first.csv", dir / "second.csv");
  }
}

}  // namespace
