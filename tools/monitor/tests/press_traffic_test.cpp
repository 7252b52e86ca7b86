// Every trigger press taken, however busy the runtime's event queue and
// however slow the frames: each press in the frame after the scene made it,
// stamped with that frame's time (the exports carry no event's age).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "monitor_process.h"

namespace {

using namespace monitor_test;
namespace fs = std::filesystem;
using nlohmann::json;

// Under a sanitizer on a loaded machine a frame may come this much late.
constexpr double kSlack = 0.25;

struct Traffic {
  int eventsPerSecond;  // the scene's: buttons pressed and released, and the trigger
  double rate;          // the monitor's frames a second
  int frames;
  double triggerEvery;  // seconds between trigger presses, the first at half of it
  int buttons;          // of grip, menu, ...: each pressed and released every `buttonEvery`
  double buttonEvery;
};

// The right controller, still, pressing and releasing its other buttons and
// pressing the trigger now and then.
std::string busyScene(const Traffic &t) {
  json events = json::array();
  const char *const kButtons[] = {"grip", "menu", "a", "system", "touchpad"};
  for (int b = 0; b < t.buttons; ++b) {
    for (const char *type : {"button_press", "button_unpress"}) {
      events.push_back({{"time", type[7] == 'p' ? 0.0 : t.buttonEvery / 2},
                        {"every", t.buttonEvery},
                        {"device", 4},
                        {"type", type},
                        {"button", kButtons[b]}});
    }
  }
  events.push_back({{"time", t.triggerEvery / 2},
                    {"every", t.triggerEvery},
                    {"device", 4},
                    {"type", "button_press"},
                    {"button", "trigger"}});
  const json scene = {{"devices",
                       {{{"index", 4},
                         {"class", "controller"},
                         {"role", "right_hand"},
                         {"motion", {{"type", "static"}, {"position", {0.3, 1.0, -0.4}}}}}}},
                      {"events", events}};
  return scene.dump();
}

TEST_F(MonitorTest, EveryPressIsTakenInTheFrameAfterIt) {
  const Traffic table[] = {
      {41, 1, 6, 1.0, 1, 0.05},      {201, 1, 6, 1.0, 1, 0.01},         {201, 90, 91, 0.1, 1, 0.01},
      {4001, 10, 11, 0.1, 2, 0.001}, {2001, 1000, 1001, 0.1, 1, 0.001},
  };
  // All at once: the slow rows take seconds each.
  std::vector<pid_t> runs;
  for (const Traffic &t : table) {
    ASSERT_EQ(t.eventsPerSecond, 1 + static_cast<int>(2 * t.buttons / t.buttonEvery + 0.5));
    const fs::path scene = scratch_ / ("busy-" + std::to_string(runs.size()) + ".json");
    std::ofstream(scene) << busyScene(t);
    Child child;
    child.stdoutPath = (scratch_ / ("out-" + std::to_string(runs.size()))).string();
    runs.push_back(start({"--scene", scene.string(), "--json", "--rate", std::to_string(t.rate),
                          "--frames", std::to_string(t.frames)},
                         {}, child));
  }
  for (size_t r = 0; r < runs.size(); ++r) {
    const Traffic &t = table[r];
    SCOPED_TRACE(std::to_string(t.eventsPerSecond) + " events a second at " +
                 std::to_string(t.rate) + " Hz");
    const Outcome result = finish(runs[r]);
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> out = lines(readFile(scratch_ / ("out-" + std::to_string(r))));
    // The grid's slots; a loaded machine may skip a few.
    ASSERT_LE(out.size(), static_cast<size_t>(t.frames));
    ASSERT_FALSE(out.empty());
    std::vector<double> stamps;
    double last = 0.0;
    for (const std::string &line : out) {
      const json frame = json::parse(line);
      last = frame.at("time").get<double>();
      for (size_t k = 0; k < frame.at("trigger").size(); ++k) stamps.push_back(last);
    }
    // The scene's presses due before the last frame (give or take the two
    // clocks' few milliseconds) are taken, in order, each within a period.
    const double period = 1.0 / t.rate;
    size_t due = 0, mayBeDue = 0;
    for (double made = t.triggerEvery / 2; made < last + kSlack; made += t.triggerEvery) {
      due += made < last - kSlack ? 1 : 0;
      ++mayBeDue;
    }
    EXPECT_GE(stamps.size(), due);
    EXPECT_LE(stamps.size(), mayBeDue);
    double worst = 0.0;
    for (size_t k = 0; k < stamps.size(); ++k) {
      const double made = t.triggerEvery / 2 + k * t.triggerEvery;
      worst = std::max(worst, stamps[k] - made);
      EXPECT_GE(stamps[k], made - kSlack) << "press " << k;
      EXPECT_LE(stamps[k], made + period + kSlack) << "press " << k;
    }
    EXPECT_LE(worst, period + kSlack) << stamps.size() << " of " << due << " presses taken";
  }
}

}  // namespace
