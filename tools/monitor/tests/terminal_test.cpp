// The table on a terminal: fitted to the window, redrawn when it changes, and
// the terminal given back as it was on every way out.
#include <gtest/gtest.h>
#include <signal.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "monitor_process.h"

namespace {

using namespace monitor_test;

constexpr const char *kEnter = "\x1b[?1049h";
constexpr const char *kLeave = "\x1b[?1049l";
constexpr const char *kCursorShown = "\x1b[?25h";

// Whether the terminal was given back after the last frame drawn before `before`.
void expectRestoredAfterLastFrame(const std::string &out, size_t before = std::string::npos) {
  const std::string seen = out.substr(0, before);
  const size_t lastFrame = seen.rfind("\x1b[J");
  ASSERT_NE(lastFrame, std::string::npos) << "no frame drawn";
  const size_t left = seen.rfind(kLeave);
  EXPECT_TRUE(left != std::string::npos && left > lastFrame) << "normal screen not back";
  const size_t cursor = seen.rfind(kCursorShown);
  EXPECT_TRUE(cursor != std::string::npos && cursor > lastFrame) << "cursor not shown again";
}

void expectFits(const std::vector<Screen> &screens, int columns, int rows) {
  for (const Screen &screen : screens) {
    EXPECT_LE(screen.rows.size(), static_cast<size_t>(rows));
    for (const std::string &row : screen.rows) {
      EXPECT_LE(columnsOf(row), static_cast<size_t>(columns)) << "row too wide: " << row;
    }
  }
}

bool anyRowHas(const Screen &screen, const std::string &text) {
  for (const std::string &row : screen.rows) {
    if (row.find(text) != std::string::npos) return true;
  }
  return false;
}

struct Window {
  const char *what;
  std::vector<std::string> args;
  int columns;
  int rows;
  bool everythingShown;  // else some rows or columns say "… N more"
  bool picture;          // the room from above
};

// The layout at each size is tested in-process (table_layout_test.cpp); these
// runs check the whole program draws it so on a real terminal of that size.
TEST_F(MonitorTest, TableFitsTheWindowAndSaysWhatItLeavesOut) {
  const std::vector<std::string> wild{"--library", WILD_STUB_PATH, "--device", "63"};
  const std::vector<std::string> room{"--device", "0", "--device", "1", "--device", "2"};
  const Window windows[] = {
      {"default room, 160x50", {}, 160, 50, true, true},
      {"default room and three slots, 120x40", room, 120, 40, true, true},
      {"default room and three slots, 100x30", room, 100, 30, true, true},
      {"default room, 80x24: every pose column", {}, 80, 24, true, true},
      {"default room and three slots, 80x24", room, 80, 24, true, false},
      {"default room and three slots, 60x15", room, 60, 15, false, false},
      {"64 trackers, 160x50", wild, 160, 50, false, true},
      {"64 trackers, 80x24", wild, 80, 24, false, false},
      {"64 trackers, 30x8", wild, 30, 8, false, false},
      {"64 trackers, 12x3", wild, 12, 3, false, false},
  };
  for (const Window &window : windows) {
    SCOPED_TRACE(window.what);
    std::vector<std::string> args = window.args;
    args.insert(args.end(), {"--frames", "3", "--rate", "50"});
    TerminalSession terminal(args, baseEnvironment(), window.columns, window.rows);
    EXPECT_EQ(terminal.finish(), 0);
    // A screen a slot of the grid, unless a loaded machine made it skip the
    // slot, as the run's last line says.
    const std::vector<Screen> screens = screensIn(terminal.output());
    ASSERT_FALSE(screens.empty()) << terminal.output();
    ASSERT_EQ(screens.size() + skippedFrames(terminal.output()), 3u) << terminal.output();
    expectFits(screens, window.columns, window.rows);
    EXPECT_EQ(screens.back().rows.at(0).rfind("Halvex", 0), 0u);
    EXPECT_NE(anyRowHas(screens.back(), "more"), window.everythingShown);
    EXPECT_EQ(anyRowHas(screens.back(), "top view, grid"), window.picture);
    EXPECT_EQ(terminal.output().rfind(kEnter, 0), 0u) << "not drawn on the alternate screen";
    expectRestoredAfterLastFrame(terminal.output());
  }
}

// Where a label is drawn in the picture: row and column, or none.
std::pair<size_t, size_t> placeOf(const Screen &screen, char label, size_t fromColumn) {
  for (size_t row = 0; row < screen.rows.size(); ++row) {
    const size_t column = screen.rows[row].find(label, fromColumn);
    if (column != std::string::npos) return {row, column};
  }
  return {std::string::npos, std::string::npos};
}

TEST_F(MonitorTest, RoomPictureShowsEachDeviceWhereItIs) {
  const std::filesystem::path scene = scratch_ / "room.json";
  std::ofstream(scene) << R"({"devices": [
    {"index": 3, "class": "controller", "role": "left_hand",
     "motion": {"type": "static", "position": [-1.0, 1.0, 0.0]}},
    {"index": 4, "class": "controller", "role": "right_hand",
     "motion": {"type": "static", "position": [1.0, 1.0, 0.0]}},
    {"index": 9, "class": "generic_tracker",
     "motion": {"type": "static", "position": [0.0, 0.1, 2.0]}}],
   "events": [{"time": 0.0, "device": 3, "type": "button_press", "button": "trigger"}]})";
  TerminalSession terminal({"--scene", scene.string(), "--frames", "3", "--rate", "50"},
                           baseEnvironment(), 160, 50);
  EXPECT_EQ(terminal.finish(), 0);
  const std::vector<Screen> screens = screensIn(terminal.output());
  ASSERT_FALSE(screens.empty()) << terminal.output();
  const Screen &screen = screens.back();
  const size_t picture = screen.rows.at(0).find("top view, grid 1 m");
  ASSERT_NE(picture, std::string::npos);

  const auto right = placeOf(screen, 'R', picture);
  const auto tracker = placeOf(screen, '9', picture);
  const auto press = placeOf(screen, '*', picture);  // over the left hand, pressed just now
  ASSERT_NE(right.first, std::string::npos);
  ASSERT_NE(tracker.first, std::string::npos);
  ASSERT_NE(press.first, std::string::npos);
  EXPECT_EQ(press.first, right.first);  // the same z
  EXPECT_LT(press.second, tracker.second);
  EXPECT_LT(tracker.second, right.second);
  EXPECT_GT(tracker.first, right.first);  // further along z: lower down
  // Equal scale both ways, a cell twice as tall as wide: 2 m of z are half the
  // rows that 2 m of x are columns.
  const double across = static_cast<double>(right.second - press.second) / 2.0;
  const double down = static_cast<double>(tracker.first - right.first) / 2.0;
  EXPECT_NEAR(down, across / 2.0, 1.0);
  // The origin half-way between the hands, on their row (below the title).
  size_t originRow = std::string::npos, originColumn = std::string::npos;
  for (size_t row = 1; row < screen.rows.size() && originRow == std::string::npos; ++row) {
    const size_t at = screen.rows[row].find('o', picture);
    if (at != std::string::npos) originRow = row, originColumn = at;
  }
  ASSERT_NE(originRow, std::string::npos);
  EXPECT_EQ(originRow, right.first);
  EXPECT_NEAR(static_cast<double>(originColumn),
              static_cast<double>(press.second + right.second) / 2.0, 1.0);
  // The press is said to be the left hand's, the one that was there.
  EXPECT_TRUE(anyRowHas(screen, " s left "));
}

// The time a screen's header gives its frame ("frame N   T s"); -1 without one.
double frameTimeOf(const Screen &screen) {
  const std::string &header = screen.rows.at(0);
  const size_t frame = header.find("frame ");
  const size_t seconds = header.find(" s ", frame);
  if (frame == std::string::npos || seconds == std::string::npos) return -1.0;
  const size_t at = header.find_last_of(' ', seconds - 1) + 1;
  double time = -1.0;
  std::from_chars(header.data() + at, header.data() + seconds, time);
  return time;
}

TEST_F(MonitorTest, ATrackerThatDropsOutStaysListedAsLostUntilItReturns) {
  // A loss of a whole second in a run of two: a frame falls inside it
  // however late the frames come, and each screen is judged by its own time.
  constexpr double kLostFrom = 0.3, kLostTo = 1.3;
  // The runtime's clock starts before the monitor's: a screen this close to a
  // change may show either side of it.
  constexpr double kNearAChange = 0.1;
  const std::filesystem::path scene = scratch_ / "losing.json";
  std::ofstream(scene) << R"({"devices": [
    {"index": 5, "class": "generic_tracker", "motion": {"type": "static", "position": [0, 1, 0]}},
    {"index": 6, "class": "generic_tracker", "motion": {"type": "static", "position": [1, 1, 0]},
     "pose_lost": [{"from": 0.3, "to": 1.3}]}]})";
  TerminalSession terminal({"--scene", scene.string(), "--frames", "100", "--rate", "50"},
                           baseEnvironment(), 80, 24);
  EXPECT_EQ(terminal.finish(), 0);
  const std::vector<Screen> screens = screensIn(terminal.output());
  // One screen a frame of the grid; a loaded machine may skip a few (a slot
  // more than a period late), which draw none, and the run's last line counts.
  ASSERT_EQ(screens.size() + skippedFrames(terminal.output()), 100u);
  ASSERT_GE(screens.size(), 3u);
  // Before the loss both are listed, during it 6 is a lost row, after it both again.
  std::vector<char> phases;
  double previous = -1.0;
  for (const Screen &screen : screens) {
    const double time = frameTimeOf(screen);
    SCOPED_TRACE("at " + std::to_string(time) + " s");
    ASSERT_GE(time, 0.0) << screen.rows.at(0);
    EXPECT_GT(time, previous) << "a frame drawn twice";
    previous = time;
    const bool lost = anyRowHas(screen, "   -     6 SIMVR-06 lost");
    const bool listed = anyRowHas(screen, "   1     6 SIMVR-06 ");
    EXPECT_NE(lost, listed);
    EXPECT_EQ(anyRowHas(screen, "generic trackers 1 "), lost);
    if (std::fabs(time - kLostFrom) > kNearAChange && std::fabs(time - kLostTo) > kNearAChange) {
      EXPECT_EQ(lost, time > kLostFrom && time < kLostTo);
    }
    const char phase = lost ? 'L' : 'T';
    if (phases.empty() || phases.back() != phase) phases.push_back(phase);
  }
  EXPECT_EQ(std::string(phases.begin(), phases.end()), "TLT");
}

// Waits until the table has been drawn `count` times, whichever slots the
// grid took; where the last one starts, or npos.
size_t waitForScreens(TerminalSession &terminal, int count) {
  size_t at = 0;
  for (int n = 0; n < count && at != std::string::npos; ++n) {
    at = terminal.waitFor("Halvex monitor   frame ", n == 0 ? 0 : at + 1);
  }
  return at;
}

struct WayOut {
  const char *what;
  void (*act)(TerminalSession &);
};

TEST_F(MonitorTest, EveryWayOutGivesTheTerminalBackAndTidies) {
  const WayOut ways[] = {
      {"Ctrl-C typed", [](TerminalSession &t) { t.type("\x03"); }},
      {"SIGTERM", [](TerminalSession &t) { t.signalMonitor(SIGTERM); }},
      {"SIGHUP", [](TerminalSession &t) { t.signalMonitor(SIGHUP); }},
      {"SIGINT from elsewhere", [](TerminalSession &t) { t.signalMonitor(SIGINT); }},
  };
  for (const WayOut &way : ways) {
    SCOPED_TRACE(way.what);
    const std::filesystem::path csv = scratch_ / "session.csv";
    TerminalSession terminal({"--rate", "50", "--csv", csv.string()}, baseEnvironment(), 80, 24);
    ASSERT_NE(waitForScreens(terminal, 3), std::string::npos) << terminal.output();
    way.act(terminal);
    EXPECT_EQ(terminal.finish(), 0);
    expectRestoredAfterLastFrame(terminal.output());
    EXPECT_FALSE(scratchOfMonitorLeft());
    EXPECT_EQ(lines(readFile(csv)).at(0), "time,device,x,y,z,qw,qx,qy,qz");
  }
}

TEST_F(MonitorTest, CtrlZGivesTheTerminalBackAndFgDrawsAgain) {
  TerminalSession terminal({"--rate", "50"}, baseEnvironment(), 80, 24);
  ASSERT_NE(waitForScreens(terminal, 3), std::string::npos) << terminal.output();
  terminal.type("\x1a");
  const size_t stopped = terminal.waitFor("[stopped]");
  ASSERT_NE(stopped, std::string::npos) << "Ctrl-Z did not stop the monitor";
  expectRestoredAfterLastFrame(terminal.output(), stopped);

  const size_t continued = terminal.waitFor("[continued]", stopped);
  ASSERT_NE(continued, std::string::npos);
  const size_t back = terminal.waitFor(kEnter, continued);
  ASSERT_NE(back, std::string::npos) << "not back on the alternate screen after fg";
  ASSERT_NE(terminal.waitFor("\x1b[J", back), std::string::npos) << "nothing drawn after fg";

  terminal.type("\x03");
  EXPECT_EQ(terminal.finish(), 0);
  expectRestoredAfterLastFrame(terminal.output());
  EXPECT_FALSE(scratchOfMonitorLeft());
}

TEST_F(MonitorTest, ANewWindowSizeIsDrawnAtOnce) {
  // A frame every ten seconds: only the resize can draw the second screen.
  TerminalSession terminal({"--rate", "0.1"}, baseEnvironment(), 100, 30);
  ASSERT_NE(terminal.waitFor("\x1b[J"), std::string::npos) << terminal.output();
  const size_t before = terminal.output().size();
  terminal.resize(50, 12);
  ASSERT_NE(terminal.waitFor("\x1b[J", before, std::chrono::seconds(5)), std::string::npos)
      << "no redraw after the window changed";
  const std::vector<Screen> after = screensIn(terminal.output(), before);
  ASSERT_FALSE(after.empty());
  expectFits(after, 50, 12);
  EXPECT_TRUE(anyRowHas(after.back(), "more"));
  terminal.type("\x03");
  EXPECT_EQ(terminal.finish(), 0);
}

}  // namespace
