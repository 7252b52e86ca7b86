// The table's layout at the window sizes people have, drawn in-process by the
// renderer the monitor uses, from frames made here: what each size keeps, what
// it says it leaves out, and that nothing is wider or taller than the window.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "frame_parts.h"
#include "screen_capture.h"
#include "views/room_picture.h"
#include "views/table_view.h"

namespace {

using namespace monitor;
using monitor_test::columnsOf;
using monitor_test::emptyFrame;
using monitor_test::kNaN;
using monitor_test::Screen;
using monitor_test::screensIn;
using monitor_test::wildFrame;

// A screen's rows, one a line, for a failure's trace.
std::string shown(const Screen &screen) {
  std::string all;
  for (const std::string &row : screen.rows) all += row + "\n";
  return all;
}

Pose at(double x, double y, double z) { return Pose{x, y, z, 0.9659, 0.0, -0.2588, 0.0}; }

// The default room's devices: two hands, three trackers, one press taken.
Frame room(std::vector<uint32_t> devices = {}) {
  Frame frame{};
  frame.number = 12;
  frame.time = 1.1;
  frame.connected = true;
  frame.left = 3;
  frame.right = 4;
  frame.controllers = {{true, {3, at(-0.3, 1.0, -0.3)}}, {false, {4, at(0.36, 1.05, -0.4)}}};
  frame.trackerCount = 3;
  frame.highest = 7;
  frame.trackers = {
      {0, {5, at(-0.6, 0.1, 0.8)}}, {1, {6, at(1.2, 1.0, -1.2)}}, {2, {7, at(0.1, 1.5, 0.5)}}};
  for (uint32_t index : devices) {
    frame.devices.push_back(DeviceSample{index, at(index == 1 ? -2.2 : 2.2, 2.5, 2.2)});
  }
  frame.presses = {Pose{0.3, 1.11, -0.4, 0, 0, 0, 0}};
  return frame;
}

Frame withLostHighest() {
  Frame frame = room();
  frame.trackers.pop_back();
  frame.trackerCount = 2;
  frame.lost = {7};
  return frame;
}

Screen drawn(const Frame &frame, int columns, int rows, int digits = TableView::kTableDigits) {
  TableView view(Session{"/lib/libHalvex.so.1", "simulated", 10.0, 0, true}, digits);
  view.take(frame);
  const std::vector<Screen> screens = screensIn(view.render(frame, TerminalSize{columns, rows}));
  return screens.empty() ? Screen{} : screens.front();
}

// The row holding `text`, or -1.
int rowWith(const Screen &screen, const std::string &text) {
  for (size_t row = 0; row < screen.rows.size(); ++row) {
    if (screen.rows[row].find(text) != std::string::npos) return static_cast<int>(row);
  }
  return -1;
}

struct Layout {
  const char *what;
  Frame frame;
  int columns;
  int rows;
  std::vector<std::string> shown;     // each on some row
  std::vector<std::string> notShown;  // on none
  int digits = TableView::kTableDigits;
};

// The end of a header that shows every pose column.
const char *const kEveryPoseColumn = "qx      qy     qz";

TEST(TableLayout, EachWindowSizeKeepsWhatMattersMost) {
  const Layout layouts[] = {
      {"80x24: every pose column, serials whole, no picture",
       room(),
       80,
       24,
       {kEveryPoseColumn, "left      3 ", "right     4 ", "    2     7 ", "1.100 s right",
        "right 4   x y z: metres, q: rotation quaternion",
        "generic trackers 3   highest above the floor: 7"},
       {"more", "top view"}},
      {"80x24 with the headset: still every row",
       room({0}),
       80,
       24,
       {"devices", "          0 ", kEveryPoseColumn},
       {"more"}},
      {"60x15 with two devices: hands and trackers keep their rows, the devices go first",
       room({0, 1}),
       60,
       15,
       {"left      3", "right     4", "    2     7", "devices   … 2 more", "… 3 more"},
       {"          0 "}},
      {"40x12: hands before trackers",
       room(),
       40,
       12,
       {"left ", "right ", "generic trackers 3   highest above"},
       {}},
      {"80x40: the picture below, its title whole",
       room(),
       80,
       40,
       {"top view, grid 1 m   x right, z down", "L", "R"},
       {"more"}},
      {"100x30: the picture beside, its title fitted",
       room(),
       100,
       30,
       {"top view, grid 1 m"},
       {"more", "…"}},
      {"120x40: the picture beside, its title whole",
       room({0, 1, 2}),
       120,
       40,
       {"top view, grid 1 m   x right, z down"},
       {"more", "…"}},
      {"160x50: everything",
       room({0, 1, 2}),
       160,
       50,
       {"top view, grid 1 m   x right, z down", kEveryPoseColumn},
       {"more", "…"}},
      {"a lost highest tracker is said to be the highest",
       withLostHighest(),
       80,
       24,
       {"generic trackers 2   highest above the floor: 7 (lost)",
        "    -     7        lost (the highest)"},
       {}},
      {"--digits 2: narrower columns",
       room(),
       80,
       24,
       {"x    y     z   qw   qx    qy   qz", " -0.30 1.00 -0.30 0.97 0.00 -0.26 0.00",
        "0.30 1.11 -0.40"},
       {"more"},
       2},
      {"--digits 9 at 80: pose columns go from the right, and the header says so",
       room(),
       80,
       24,
       {"-0.300000000", "  … 3 more"},
       {},
       9},
  };
  for (const Layout &layout : layouts) {
    SCOPED_TRACE(layout.what);
    const Screen screen = drawn(layout.frame, layout.columns, layout.rows, layout.digits);
    SCOPED_TRACE("the screen:\n" + shown(screen));
    ASSERT_FALSE(screen.rows.empty());
    EXPECT_LE(screen.rows.size(), static_cast<size_t>(layout.rows));
    for (const std::string &row : screen.rows) {
      EXPECT_LE(columnsOf(row), static_cast<size_t>(layout.columns)) << row;
    }
    EXPECT_EQ(screen.rows.front().rfind("Halvex monitor", 0), 0u);
    for (const std::string &text : layout.shown) EXPECT_GE(rowWith(screen, text), 0) << text;
    for (const std::string &text : layout.notShown) EXPECT_EQ(rowWith(screen, text), -1) << text;
  }
}

TEST(TableLayout, TheHandsKeepTheirRowsLongest) {
  // From tall to short: the devices' rows go first, then the presses', then
  // the trackers'; the hands' go last.
  const Frame frame = room({0, 1});
  for (int rows = 24; rows >= 8; --rows) {
    const Screen screen = drawn(frame, 80, rows);
    SCOPED_TRACE(std::to_string(rows) + " rows:\n" + shown(screen));
    const bool hands = rowWith(screen, "right     4") >= 0;
    const bool trackers = rowWith(screen, "    2     7") >= 0;
    const bool presses = rowWith(screen, "1.100 s right 0.3000") >= 0;
    const bool devices = rowWith(screen, "          1 ") >= 0;
    EXPECT_TRUE(!devices || presses);
    EXPECT_TRUE(!presses || trackers);
    EXPECT_TRUE(!trackers || hands);
    if (rows >= 12) {
      EXPECT_TRUE(hands);
    }
  }
}

// The lines above the tables say what the session is, the same every frame.
TEST(TableView, TheTopLinesNameTheSession) {
  const struct {
    const char *what;
    Session session;
    std::vector<std::string> shown;
  } cases[] = {
      {"connected to the simulated runtime",
       Session{"/lib/libHalvex.so.1", "simulated", 10.0, 0, true},
       {"10 Hz   simulated runtime", "library     /lib/libHalvex.so.1",
        "connection  VRInitError_None (0)   connected now: yes"}},
      {"refused by the system's runtime",
       Session{"/opt/libHalvex.so.1", "system", 2.5, 108, false},
       {"2.5 Hz   system runtime", "connection  VRInitError_Init_HmdNotFound (108)"}},
      {"an error without a name",
       Session{"h.so", "simulated", 1000.0, 4242, false},
       {"1000 Hz", "connection  4242 (4242)"}},
      {"with the web view",
       Session{"h.so", "simulated", 10.0, 0, true, "http://127.0.0.1:8080/"},
       {"web view    http://127.0.0.1:8080/"}},
      {"a scene the shell kept",
       Session{"h.so", "simulated", 10.0, 0, true, "",
               ServedRoom{"scene", "/s/minimal.json", "HALVEX_SIM_SCENE"}},
       {"room        scene /s/minimal.json (HALVEX_SIM_SCENE)"}},
      {"the built-in room",
       Session{"h.so", "simulated", 10.0, 0, true, "", ServedRoom{"scene", "built-in", "default"}},
       {"room        the built-in scene (no --scene, no HALVEX_SIM_SCENE)"}},
  };
  Frame frame = emptyFrame();
  frame.connected = true;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TableView view(c.session);
    view.take(frame);
    const std::vector<Screen> screens = screensIn(view.render(frame, TerminalSize{80, 24}));
    ASSERT_EQ(screens.size(), 1u);
    SCOPED_TRACE("the screen:\n" + shown(screens[0]));
    EXPECT_EQ(screens[0].rows.at(0).rfind("Halvex monitor   frame 1   0.000 s", 0), 0u);
    for (const std::string &text : c.shown) EXPECT_GE(rowWith(screens[0], text), 0) << text;
    EXPECT_EQ(rowWith(screens[0], "web view") >= 0, !c.session.web.empty());
    EXPECT_EQ(rowWith(screens[0], "room    ") >= 0, !c.session.room.kind.empty());
  }
}

// Numbers no runtime gives are shown as they are, in a screen that still fits;
// the presses are counted across frames.
TEST(TableView, AnswersNoRuntimeGivesAreShownAsTheyAre) {
  Frame frame = wildFrame();
  frame.number = 2;
  frame.presses.assign(16, Pose{kNaN, 1e308, -1, 0, 0, 0, 0});
  TableView view(Session{"wild.so", "simulated", 100.0, 0, true});
  view.take(frame);
  view.take(frame);
  const std::vector<Screen> screens = screensIn(view.render(frame, TerminalSize{80, 24}));
  ASSERT_EQ(screens.size(), 1u);
  const std::string all = shown(screens[0]);
  SCOPED_TRACE("the screen:\n" + all);
  EXPECT_LE(screens[0].rows.size(), 24u);
  for (const std::string &row : screens[0].rows) EXPECT_LE(columnsOf(row), 80u) << row;
  for (const char *part : {"connection  VRInitError_None (0)", "left none", "right 4000000000",
                           "generic trackers 4294967295", "highest above the floor: 4294967295",
                           "nan", "1.0e+300", "-inf", "trigger presses 32"}) {
    EXPECT_NE(all.find(part), std::string::npos) << "no \"" << part << "\" in the table";
  }
}

// The grid's step in a title: "grid 2 m" in "top view, grid 2 m   x right, z
// down"; empty when the title names none of 1, 2 or 5 times a power of ten.
std::string gridStep(const std::string &title) {
  const size_t at = title.find("grid ");
  if (at != 0 && title.rfind("top view, grid ", 0) != 0) return "";
  const size_t from = at + 5, end = title.find(" m", from);
  if (end == std::string::npos) return "";
  const std::string step = title.substr(from, end - from);
  if (step.empty() || std::string("125").find(step[0]) == std::string::npos) return "";
  if (step.find_first_not_of('0', 1) != std::string::npos) return "";
  return step;
}

TEST(RoomPicture, TheTitleIsNeverCutAndTheDevicesFillThePicture) {
  const std::vector<RoomMark> marks{{-0.3, -0.3, "L"}, {0.9, 0.8, "R"}};
  for (size_t columns : {10u, 18u, 24u, 36u, 40u, 60u}) {
    SCOPED_TRACE(columns);
    const std::vector<std::string> picture = roomPicture(marks, columns, 30);
    ASSERT_EQ(picture.size(), 30u);
    EXPECT_NE(gridStep(picture[0]), "") << picture[0];
    EXPECT_EQ(picture[0].find("…"), std::string::npos) << picture[0];
    EXPECT_LE(picture[0].size(), columns);
    // 1.2 m apart across, in a picture at most 3 m wide around them.
    size_t left = std::string::npos, right = std::string::npos;
    for (const std::string &line : picture) {
      if (line.find('L') != std::string::npos) left = line.find('L');
      if (line.find('R') != std::string::npos) right = line.find('R');
    }
    ASSERT_NE(left, std::string::npos);
    ASSERT_NE(right, std::string::npos);
    EXPECT_GE(static_cast<double>(right - left), 0.4 * static_cast<double>(columns));
  }
  // Wide and short: the depth sets the scale, the devices still apart.
  const std::vector<std::string> wide = roomPicture(marks, 93, 8);
  EXPECT_EQ(wide[0], "top view, grid " + gridStep(wide[0]) + " m   x right, z down, o origin");
}

// Where a mark is in the picture: its row and column, or -1 -1.
std::pair<int, int> placeOf(const std::vector<std::string> &picture, char label) {
  for (size_t row = 1; row < picture.size(); ++row) {
    const size_t column = picture[row].find(label);
    if (column != std::string::npos) return {static_cast<int>(row), static_cast<int>(column)};
  }
  return {-1, -1};
}

TEST(RoomPicture, TheGridStepGrowsWithTheRoom) {
  const struct {
    const char *what;
    std::vector<RoomMark> marks;
    const char *title;
  } cases[] = {
      {"no marks", {}, "top view, grid 1 m   x right, z down"},
      {"a room of 1 m",
       {{-0.3, -0.3, "L"}, {0.5, 0.4, "R"}},
       "top view, grid 1 m   x right, z down"},
      {"a hall of 30 m", {{-15, 0, "A"}, {15, 0, "B"}}, "top view, grid 10 m   x right, z down"},
      {"a field of 3 km",
       {{-1500, 0, "A"}, {1500, 0, "B"}},
       "top view, grid 1000 m   x right, z down"},
      {"only what is no place: as no marks",
       {{NAN, 0, "N"}, {0, INFINITY, "I"}, {2e6, 0, "F"}},
       "top view, grid 1 m   x right, z down"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> picture = roomPicture(c.marks, 40, 20);
    ASSERT_EQ(picture.size(), 20u);
    EXPECT_EQ(picture[0], c.title);
    for (size_t row = 1; row < picture.size(); ++row) EXPECT_EQ(picture[row].size(), 40u) << row;
    for (const RoomMark &mark : c.marks) {
      const bool drawable = std::isfinite(mark.x) && std::isfinite(mark.z) &&
                            std::fabs(mark.x) < 1e6 && std::fabs(mark.z) < 1e6;
      EXPECT_EQ(placeOf(picture, mark.label[0]).first >= 0, drawable) << mark.label;
    }
  }
}

// A press is said to come from the hand whose device was near where it was
// taken; the library says only where.
TEST(TableView, APressNamesTheHandNearestToIt) {
  const struct {
    const char *what;
    Pose press;
    const char *row;  // the press's row from its time to its x
  } cases[] = {
      {"at the left hand", Pose{-0.3, 1.0, -0.3, 0, 0, 0, 0}, "1.100 s left -0.3000"},
      {"nearer the right of two", Pose{0.2, 1.02, -0.35, 0, 0, 0, 0}, "1.100 s right 0.2000"},
      {"at neither", Pose{1.5, 0.2, 1.5, 0, 0, 0, 0}, "1.100 s -    1.5000"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Frame frame = room();
    frame.presses = {c.press};
    const Screen screen = drawn(frame, 80, 24);
    SCOPED_TRACE("the screen:\n" + shown(screen));
    EXPECT_GE(rowWith(screen, "   time hand "), 0);
    EXPECT_GE(rowWith(screen, c.row), 0) << c.row;
  }
}

// The room's origin is drawn as "o" when it is in the picture, under the devices.
TEST(RoomPicture, TheOriginIsMarkedWhereItIs) {
  const auto origin = roomPicture({{-1, 0, "A"}, {1, 0, "B"}}, 40, 20);
  const auto [row, column] = placeOf(origin, 'o');
  ASSERT_GE(row, 0);
  EXPECT_EQ(row, placeOf(origin, 'A').first);
  // Half-way between the two, to the cell.
  EXPECT_NEAR(column * 2, placeOf(origin, 'A').second + placeOf(origin, 'B').second, 1);
  EXPECT_EQ(placeOf(roomPicture({{10, 10, "A"}, {11, 11, "B"}}, 40, 20), 'o').first, -1);
  const auto covered = roomPicture({{0, 0, "L"}, {1, 1, "B"}}, 40, 20);
  EXPECT_EQ(placeOf(covered, 'o').first, -1);
  EXPECT_GE(placeOf(covered, 'L').first, 0);
}

TEST(RoomPicture, MarksLieWhereTheDevicesAre) {
  // x to the right, z down, the same scale both ways (a cell twice as tall as wide).
  const std::vector<std::string> picture =
      roomPicture({{0, 0, "O"}, {1, 0, "X"}, {0, 1, "Z"}, {-1, -1, "N"}}, 60, 30);
  const auto [originRow, originColumn] = placeOf(picture, 'O');
  const auto [xRow, xColumn] = placeOf(picture, 'X');
  const auto [zRow, zColumn] = placeOf(picture, 'Z');
  const auto [nRow, nColumn] = placeOf(picture, 'N');
  ASSERT_GE(originRow, 0);
  EXPECT_EQ(xRow, originRow);
  EXPECT_GT(xColumn, originColumn);
  EXPECT_EQ(zColumn, originColumn);
  EXPECT_GT(zRow, originRow);
  EXPECT_LT(nRow, originRow);
  EXPECT_LT(nColumn, originColumn);
  EXPECT_NEAR(static_cast<double>(xColumn - originColumn),
              2.0 * static_cast<double>(zRow - originRow), 2.0);
}

TEST(RoomPicture, ALaterMarkCoversAnEarlierOneAndLabelsStopAtTheEdge) {
  const std::vector<std::string> covered =
      roomPicture({{0.5, 0.5, "first"}, {0.5, 0.5, "SECOND"}}, 40, 12);
  EXPECT_EQ(placeOf(covered, 'f').first, -1);
  EXPECT_GE(placeOf(covered, 'S').first, 0);

  const std::vector<std::string> cut =
      roomPicture({{-1, 0, "a"}, {1, 0, "a label far too long for the picture"}}, 20, 8);
  for (size_t row = 1; row < cut.size(); ++row) EXPECT_EQ(cut[row].size(), 20u);
}

TEST(RoomPicture, KeptLinesAreDrawnAnewWhateverTheyHeld) {
  const std::vector<RoomMark> marks{{-0.3, -0.3, "L"}, {0.9, 0.8, "R"}};
  std::vector<std::string> lines = roomPicture({{5, 5, "old"}}, 100, 40);
  for (const auto &[columns, rows] : {std::pair<size_t, size_t>{40, 12}, {24, 30}, {80, 20}}) {
    drawRoomPicture(lines, marks, columns, rows);
    EXPECT_EQ(lines, roomPicture(marks, columns, rows)) << columns << "x" << rows;
  }
  drawRoomPicture(lines, marks, 40, 0);
  EXPECT_TRUE(lines.empty());
  EXPECT_TRUE(roomPicture(marks, 0, 10).empty());
}

}  // namespace
