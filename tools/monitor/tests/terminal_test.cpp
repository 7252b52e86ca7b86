// The table on a terminal: fitted to the window, redrawn when it changes, and
// the terminal given back as it was on every way out.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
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
};

TEST_F(MonitorTest, TableFitsTheWindowAndSaysWhatItLeavesOut) {
  const std::vector<std::string> wild{"--library", WILD_STUB_PATH, "--device", "63"};
  const std::vector<std::string> room{"--device", "0", "--device", "1", "--device", "2"};
  const Window windows[] = {
      {"default room, 160x50", {}, 160, 50, true},
      {"default room, 100x30", {}, 100, 30, true},
      {"default room, 80x24", {}, 80, 24, true},
      {"default room and three slots, 80x24", room, 80, 24, true},
      {"default room, 60x24: quaternion columns go", {}, 60, 24, false},
      {"default room and three slots, 80x16", room, 80, 16, false},
      {"64 trackers, 160x50", wild, 160, 50, false},
      {"64 trackers, 80x24", wild, 80, 24, false},
      {"64 trackers, 30x8", wild, 30, 8, false},
      {"64 trackers, 12x3", wild, 12, 3, false},
  };
  for (const Window &window : windows) {
    SCOPED_TRACE(window.what);
    std::vector<std::string> args = window.args;
    args.insert(args.end(), {"--frames", "3", "--rate", "50"});
    TerminalSession terminal(args, baseEnvironment(), window.columns, window.rows);
    EXPECT_EQ(terminal.finish(), 0);
    const std::vector<Screen> screens = screensIn(terminal.output());
    ASSERT_EQ(screens.size(), 3u) << terminal.output();
    expectFits(screens, window.columns, window.rows);
    EXPECT_EQ(screens.back().rows.at(0).rfind("Halvex", 0), 0u);
    EXPECT_NE(anyRowHas(screens.back(), "more"), window.everythingShown);
    EXPECT_EQ(terminal.output().rfind(kEnter, 0), 0u) << "not drawn on the alternate screen";
    expectRestoredAfterLastFrame(terminal.output());
  }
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
    ASSERT_NE(terminal.waitFor("frame 3 "), std::string::npos) << terminal.output();
    way.act(terminal);
    EXPECT_EQ(terminal.finish(), 0);
    expectRestoredAfterLastFrame(terminal.output());
    EXPECT_FALSE(scratchOfMonitorLeft());
    EXPECT_EQ(lines(readFile(csv)).at(0), "time,device,x,y,z,qw,qx,qy,qz");
  }
}

TEST_F(MonitorTest, CtrlZGivesTheTerminalBackAndFgDrawsAgain) {
  TerminalSession terminal({"--rate", "50"}, baseEnvironment(), 80, 24);
  ASSERT_NE(terminal.waitFor("frame 3 "), std::string::npos) << terminal.output();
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
