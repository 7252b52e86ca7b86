#include "views/table_view.h"

#include <escaped_text/escaped_text.h>
#include <number_text/number_text.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <string_view>
#include <vector>

#include "sampling/init_error_text.h"
#include "views/plain_frame_text.h"
#include "views/room_picture.h"
#include "views/screen_text.h"

namespace monitor {
namespace {

// A value readable in a narrow column for any answer, huge or not a number:
// `digits` decimals while it is below 100, fewer beyond.
// Written over `text`, which keeps its room.
void setValueText(std::string &text, double value, int digits) {
  text.clear();
  if (std::isnan(value)) {
    text += "nan";
  } else if (std::isinf(value)) {
    text += value > 0 ? "inf" : "-inf";
  } else if (const double size = std::fabs(value); size < 99.99995) {
    appendRounded(text, value, digits);
  } else if (size < 99999.5) {
    appendRounded(text, value, std::min(digits, 1));
  } else {
    number_text::appendScientific(text, value, 1);
    if (text.size() > 8) {
      text.clear();
      number_text::appendScientific(text, value, 0);
    }
  }
}

// Whole numbers appended through to_chars, without a string of their own.
void appendNumber(std::string &text, uint64_t number) {
  char digits[24];
  const char *end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  text.append(digits, static_cast<size_t>(end - digits));
}

void setNumber(std::string &text, uint64_t number) {
  text.clear();
  appendNumber(text, number);
}

// A column of the table: its name, which side its text keeps to, and for the
// serial, that it is cut before any column is left out.
struct Column {
  std::string name;
  bool leftAligned = false;
  bool shortens = false;
  size_t least = 0;  // the narrowest a column that shortens becomes
};

struct Row {
  std::vector<std::string> cells;
  // Said in place of the value columns (a lost tracker, an absent device).
  std::string note{};
};

// Rows under a heading. `firstName` names the first column for these rows
// ("hand", "n"), so blocks that share the other columns line up. Filled in
// place each frame: rows and cells keep their room.
struct Block {
  std::string heading;
  std::string firstName;
  std::vector<Row> rows;
  bool firstLeftAligned = false;  // words ("left"), not numbers
};

// Blocks whose rows have the same columns, laid out together so that their
// columns line up: each as wide as its widest text, the serial cut and then
// value columns left out from the right when the window is narrower.
class Table {
 public:
  Table(std::vector<Column> columns, size_t keyColumns)
      : columns_(std::move(columns)), keyColumns_(keyColumns) {}

  std::vector<Block> blocks;

  // Widths for a window `width` columns wide, and how many columns show.
  void fit(size_t width) {
    widths_.assign(columns_.size(), 0);
    for (size_t c = 0; c < columns_.size(); ++c) widths_[c] = displayColumns(columns_[c].name);
    for (const Block &block : blocks) {
      widths_[0] = std::max(widths_[0], displayColumns(block.firstName));
      for (const Row &row : block.rows) {
        for (size_t c = 0; c < row.cells.size() && c < columns_.size(); ++c) {
          widths_[c] = std::max(widths_[c], displayColumns(row.cells[c]));
        }
      }
    }
    shown_ = columns_.size();
    size_t total = span(shown_);
    for (size_t c = 0; c < columns_.size() && total > width; ++c) {
      if (!columns_[c].shortens || widths_[c] <= columns_[c].least) continue;
      const size_t cut = std::min(widths_[c] - columns_[c].least, total - width);
      widths_[c] -= cut;
      total -= cut;
    }
    while (shown_ > keyColumns_ && span(shown_) + markerColumns(shown_) > width) --shown_;
  }

  void appendHeader(std::string &text, const Block &block) const {
    join(
        text, columns_.size(),
        [&](size_t c) -> std::string_view { return c == 0 ? block.firstName : columns_[c].name; },
        block.firstLeftAligned, false);
    if (shown_ < columns_.size()) text += marker(shown_);
  }

  void appendLine(std::string &text, const Block &block, const Row &row) const {
    auto cell = [&row](size_t c) -> std::string_view { return row.cells[c]; };
    if (row.note.empty()) {
      join(text, row.cells.size(), cell, block.firstLeftAligned, false);
      return;
    }
    const size_t start = text.size();
    join(text, std::min(keyColumns_, row.cells.size()), cell, block.firstLeftAligned, true);
    if (text.size() > start) text += ' ';
    text += row.note;
  }

  // The widest line the blocks' rows and headers take.
  size_t width() const { return span(shown_) + markerColumns(shown_); }

 private:
  size_t span(size_t count) const {
    size_t total = 0;
    for (size_t c = 0; c < count; ++c) total += widths_[c] + (c == 0 ? 0 : 1);
    return total;
  }

  std::string marker(size_t shown) const { return "  " + moreMarker(columns_.size() - shown); }
  size_t markerColumns(size_t shown) const {
    return shown < columns_.size() ? displayColumns(marker(shown)) : 0;
  }

  // The first `count` cells padded to their widths, one space apart, the
  // first to the left when `firstLeft`; `padLast` pads the last one too, so
  // what follows starts where the next column would.
  template <typename CellAt>
  void join(std::string &text, size_t count, const CellAt &cellAt, bool firstLeft,
            bool padLast) const {
    const size_t start = text.size();
    for (size_t c = 0; c < shown_ && c < count; ++c) {
      std::string_view cell = cellAt(c);
      std::string cut;  // only for a cell wider than its column
      if (displayColumns(cell) > widths_[c]) {
        cut = clipped(cell, widths_[c]);
        cell = cut;
      }
      const size_t pad = widths_[c] - displayColumns(cell);
      if (c > 0) text += ' ';
      const bool left = c == 0 ? firstLeft : columns_[c].leftAligned;
      if (!left) text.append(pad, ' ');
      text += cell;
      if (left) text.append(pad, ' ');
    }
    while (!padLast && text.size() > start && text.back() == ' ') text.pop_back();
  }

  std::vector<Column> columns_;
  size_t keyColumns_;  // those before the values, never left out
  std::vector<size_t> widths_;
  size_t shown_ = 0;
};

const char *const kPoseNames[] = {"x", "y", "z", "qw", "qx", "qy", "qz"};

// Serials are cut to "SIM-…" at the least.
constexpr size_t kSerialLeast = 5;

Table deviceTable() {
  std::vector<Column> columns{{""}, {"index"}, {"serial", true, true, kSerialLeast}};
  for (const char *name : kPoseNames) columns.push_back(Column{name});
  return Table(std::move(columns), 3);
}

void setPoseRow(Row &row, std::string_view first, uint32_t index, std::string_view serial,
                const Pose &p, int digits) {
  row.cells.resize(3 + std::size(kPoseNames));
  row.cells[0].assign(first);
  setNumber(row.cells[1], index);
  row.cells[2].assign(serial);
  size_t c = 3;
  for (double value : {p.x, p.y, p.z, p.qw, p.qx, p.qy, p.qz}) {
    setValueText(row.cells[c++], value, digits);
  }
  row.note.clear();
}

// The key columns and, in place of the values, `note`.
void setNoteRow(Row &row, std::string_view first, uint32_t index, std::string_view serial,
                std::string_view note) {
  row.cells.resize(3);
  row.cells[0].assign(first);
  setNumber(row.cells[1], index);
  row.cells[2].assign(serial);
  row.note.assign(note);
}

constexpr size_t kGap = 2;
// The narrowest picture beside the table, and the least it takes below it.
constexpr size_t kPictureColumnsBeside = 18;
constexpr size_t kPictureRowsBelow = 6;
constexpr size_t kPictureColumnsBelow = 40;

// How long the latest trigger press stays marked in the picture.
constexpr double kPressMarkedSeconds = 1.5;

void addMark(std::vector<RoomMark> &marks, const Pose &pose, std::string_view label) {
  marks.emplace_back();
  RoomMark &mark = marks.back();
  mark.x = pose.x;
  mark.z = pose.z;
  mark.label.assign(label);
}

void addMark(std::vector<RoomMark> &marks, const Pose &pose, uint32_t index) {
  addMark(marks, pose, std::string_view());
  appendNumber(marks.back().label, index);
}

void markDevices(std::vector<RoomMark> &marks, const Frame &frame,
                 const std::vector<bool> &absent) {
  marks.clear();
  for (size_t i = 0; i < frame.devices.size(); ++i) {
    if (!absent[i]) addMark(marks, frame.devices[i].pose, frame.devices[i].index);
  }
  for (const TrackerSample &tracker : frame.trackers) {
    addMark(marks, tracker.device.pose, tracker.device.index);
  }
  for (const ControllerSample &controller : frame.controllers) {
    addMark(marks, controller.device.pose, controller.left ? "L" : "R");
  }
}

// The screen's lines, kept from frame to frame: `count` of them are this
// screen's, the strings beyond keep their room for the next.
struct Lines {
  std::vector<std::string> text;
  size_t count = 0;

  std::string &add() {
    if (count == text.size()) text.emplace_back();
    std::string &line = text[count++];
    line.clear();
    return line;
  }
};

// The picture beside the table when the window is wide enough, else below it
// when there are rows to spare, else none. `tableWidth` is the widest line of
// the table's blocks; longer top lines are cut to it to make room.
void addPicture(Lines &lines, std::vector<std::string> &picture, const std::vector<RoomMark> &marks,
                size_t tableWidth, size_t width, size_t height) {
  if (width >= tableWidth + kGap + kPictureColumnsBeside) {
    drawRoomPicture(picture, marks, width - tableWidth - kGap, height);
    while (lines.count < picture.size()) lines.add();
    for (size_t i = 0; i < picture.size(); ++i) {
      std::string &line = lines.text[i];
      if (displayColumns(line) > tableWidth) line = clipped(line, tableWidth);
      line.append(tableWidth + kGap - displayColumns(line), ' ');
      line += picture[i];
    }
    return;
  }
  if (width < kPictureColumnsBelow || lines.count + 1 + kPictureRowsBelow > height) return;
  drawRoomPicture(picture, marks, std::min(width, std::max(tableWidth, kPictureColumnsBelow)),
                  height - lines.count - 1);
  lines.add();
  for (const std::string &line : picture) lines.add() += line;
}

// Lines joined for a screen: each starts at the beginning of its row, clears
// the rest of it (unless full, where clearing would take its last character),
// and nothing below the last line is left. Rows are reached by moving the
// cursor, not by line feeds: so the screen never scrolls, and a terminal that
// turns each line feed into CR LF (ONLCR) takes the screen in one piece rather
// than in two writes a line.
void appendScreen(std::string &text, const Lines &lines, size_t width) {
  text += "\x1b[H";
  for (size_t i = 0; i < lines.count; ++i) {
    if (i > 0) {
      text += "\x1b[";  // ESC [ row H, the row counted from 1
      appendNumber(text, i + 1);
      text += 'H';
    }
    const std::string &line = lines.text[i];
    size_t columns = displayColumns(line);
    if (columns <= width) {
      text += line;
    } else {
      const std::string cut = clipped(line, width);
      text += cut;
      columns = displayColumns(cut);
    }
    if (columns < width) text += "\x1b[K";
  }
  text += "\x1b[J";
}

using Serials = std::array<std::string, kSlotCount>;

std::string_view serialOf(const Serials &serials, uint32_t index) {
  return index < kSlotCount ? std::string_view(serials[index]) : std::string_view();
}

bool isLost(const Frame &frame, uint32_t index) {
  return std::find(frame.lost.begin(), frame.lost.end(), index) != frame.lost.end();
}

void fillControllers(Block &block, const Frame &frame, const Serials &serials, int digits) {
  block.heading.assign("controllers   left ");
  block.heading += deviceIndexText(frame.left);
  block.heading += "   right ";
  block.heading += deviceIndexText(frame.right);
  block.heading += "   x y z: metres, q: rotation quaternion";
  block.firstName.assign("hand");
  block.firstLeftAligned = true;
  block.rows.resize(frame.controllers.size());
  for (size_t i = 0; i < frame.controllers.size(); ++i) {
    const ControllerSample &controller = frame.controllers[i];
    const uint32_t index = controller.device.index;
    setPoseRow(block.rows[i], controller.left ? "left" : "right", index, serialOf(serials, index),
               controller.device.pose, digits);
  }
}

// The trackers the library counts, then those whose pose is lost.
void fillTrackers(Block &block, const Frame &frame, const Serials &serials, int digits) {
  block.heading.assign("generic trackers ");
  appendNumber(block.heading, frame.trackerCount);
  block.heading += "   highest above the floor: ";
  appendNumber(block.heading, frame.highest);
  if (isLost(frame, frame.highest)) block.heading += " (lost)";
  block.firstName.assign("n");
  block.firstLeftAligned = false;
  block.rows.resize(frame.trackers.size() + frame.lost.size());
  size_t r = 0;
  char n[24];
  for (const TrackerSample &tracker : frame.trackers) {
    const uint32_t index = tracker.device.index;
    const char *end = std::to_chars(n, n + sizeof n, tracker.n).ptr;
    setPoseRow(block.rows[r++], std::string_view(n, static_cast<size_t>(end - n)), index,
               serialOf(serials, index), tracker.device.pose, digits);
  }
  for (uint32_t index : frame.lost) {
    setNoteRow(block.rows[r++], "-", index, serialOf(serials, index),
               index == frame.highest ? "lost (the highest)" : "lost");
  }
}

// The devices asked for with --device; `absent` says which slots hold none.
void fillDevices(Block &block, const Frame &frame, const Serials &serials,
                 const std::vector<bool> &absent, int digits) {
  block.heading.assign("devices");
  block.firstName.clear();
  block.firstLeftAligned = false;
  block.rows.resize(frame.devices.size());
  for (size_t i = 0; i < frame.devices.size(); ++i) {
    const DeviceSample &device = frame.devices[i];
    if (absent[i]) {
      setNoteRow(block.rows[i], "", device.index, "", "not connected");
      continue;
    }
    setPoseRow(block.rows[i], "", device.index, serialOf(serials, device.index), device.pose,
               digits);
  }
}

// `recent` latest first.
void fillPresses(Block &block, uint64_t count, const std::deque<TableView::Press> &recent,
                 int digits) {
  block.heading.assign("trigger presses ");
  appendNumber(block.heading, count);
  if (!recent.empty()) block.heading += "   latest first:";
  block.firstName.assign("time");
  block.firstLeftAligned = false;
  block.rows.resize(recent.size());
  for (size_t i = 0; i < recent.size(); ++i) {
    const TableView::Press &press = recent[i];
    Row &row = block.rows[i];
    row.cells.resize(5);
    row.cells[0].clear();
    number_text::appendFixed(row.cells[0], press.time, 3);
    row.cells[0] += " s";
    row.cells[1].assign(press.hand);
    setValueText(row.cells[2], press.position.x, digits);
    setValueText(row.cells[3], press.position.y, digits);
    setValueText(row.cells[4], press.position.z, digits);
    row.note.clear();
  }
}

// The library says where a press was, not which device pressed: the hand is
// the one whose device is nearest to that place in the frame that took it,
// within kPressReach (the press may be up to a frame old).
constexpr double kPressReach = 0.2;  // metres

const char *pressingHand(const Frame &frame, const Pose &press) {
  const char *hand = "-";
  double nearest = kPressReach * kPressReach;
  for (const ControllerSample &controller : frame.controllers) {
    const Pose &p = controller.device.pose;
    const double dx = p.x - press.x, dy = p.y - press.y, dz = p.z - press.z;
    const double distance = dx * dx + dy * dy + dz * dz;
    if (distance <= nearest) {
      nearest = distance;
      hand = controller.left ? "left" : "right";
    }
  }
  return hand;
}

// Where a block's lines come from.
struct Placed {
  const Table *table;
  const Block *block;
  size_t priority;  // 0 keeps its rows first when the window is short
};

// The blocks in `height` rows, after the top lines already in `lines`. Every
// heading first; then the rows, with their column names, by priority
// (controllers, trackers, presses, the devices asked for); then a blank line
// before each block if there is room. A heading whose rows do not all fit
// says how many are left out. A window too short even for the headings shows
// as many lines as fit, the last saying how many more there are.
void addBlocks(Lines &lines, const Placed *placed, size_t placedCount, size_t height) {
  constexpr size_t kMostBlocks = 4;
  size_t used = lines.count + placedCount;
  std::array<size_t, kMostBlocks> shown{};
  for (size_t priority = 0; priority < placedCount; ++priority) {
    for (size_t b = 0; b < placedCount; ++b) {
      if (placed[b].priority != priority || placed[b].block->rows.empty()) continue;
      if (used + 2 > height) continue;
      shown[b] = std::min(placed[b].block->rows.size(), height - used - 1);
      used += shown[b] + 1;
    }
  }
  const bool blanks = used + placedCount <= height;

  for (size_t b = 0; b < placedCount; ++b) {
    const Block &block = *placed[b].block;
    if (blanks) lines.add();
    const size_t hidden = block.rows.size() - shown[b];
    std::string &heading = lines.add();
    heading += block.heading;
    if (hidden != 0) {
      heading += "   ";
      heading += moreMarker(hidden);
    }
    if (shown[b] == 0) continue;
    placed[b].table->appendHeader(lines.add(), block);
    for (size_t i = 0; i < shown[b]; ++i) {
      placed[b].table->appendLine(lines.add(), block, block.rows[i]);
    }
  }
  if (lines.count > height) {
    const size_t kept = height - 1;
    const std::string marker = "… " + std::to_string(lines.count - kept) + " more lines";
    lines.count = kept;
    lines.add() += marker;
  }
}

}  // namespace

struct TableView::Layout {
  explicit Layout(const Session &session)
      : devices(deviceTable()), presses({{"time"}, {"hand", true}, {"x"}, {"y"}, {"z"}}, 2) {
    rateAndRuntime =
        "   " + number_text::general(session.rate, 6) + " Hz   " + session.runtime + " runtime";
    // A file name keeps its backslashes: no serial shares the line.
    library = "library     " + escaped_text::escaped(session.library, "");
    connection = "connection  " + initErrorName(session.status) + " (" +
                 std::to_string(session.status) + ")   connected now: ";
    if (!session.web.empty()) web = "web view    " + session.web;
    const ServedRoom &served = session.room;
    if (served.source == "default") {
      room = "room        the built-in scene (no --scene, no HALVEX_SIM_SCENE)";
    } else if (!served.kind.empty()) {
      room = "room        " + served.kind + " " + served.shown + " (" + served.source + ")";
    }
    presses.blocks.resize(1);
  }

  // Above the blocks: the frame, the library, the room, the connection, the
  // web view.
  void addTop(const Frame &frame) {
    std::string &first = lines.add();
    first += "Halvex monitor   frame ";
    appendNumber(first, frame.number);
    first += "   ";
    number_text::appendFixed(first, frame.time, 3);
    first += " s";
    first += rateAndRuntime;
    lines.add() += library;
    if (!room.empty()) lines.add() += room;
    std::string &connected = lines.add();
    connected += connection;
    connected += frame.connected ? "yes" : "no";
    connected += "   Ctrl-C stops";
    if (!web.empty()) lines.add() += web;
  }

  // What the session adds to the top lines, the same for every frame.
  std::string rateAndRuntime;
  std::string library;
  std::string room;
  std::string connection;
  std::string web;

  Table devices;
  Table presses;
  std::vector<bool> absent;
  std::vector<RoomMark> marks;
  std::vector<std::string> picture;
  Lines lines;
};

TableView::TableView(Session session, int digits)
    : session_(std::move(session)), digits_(digits), layout_(std::make_unique<Layout>(session_)) {}

TableView::~TableView() = default;

void TableView::take(const Frame &frame) {
  if (identity_) {
    constexpr double kSerialsAskedEvery = 1.0;  // seconds
    if (frame.time - serialsAskedAt_ >= kSerialsAskedEvery) {
      serialKnown_.reset();
      serialsAskedAt_ = frame.time;
    }
    auto ask = [this](uint32_t index) {
      if (index >= kSlotCount || serialKnown_[index]) return;
      serials_[index] = escaped_text::escaped(identity_->serial(index));
      absent_[index] = !identity_->connected(index);
      serialKnown_[index] = true;
    };
    for (const ControllerSample &controller : frame.controllers) ask(controller.device.index);
    for (const TrackerSample &tracker : frame.trackers) ask(tracker.device.index);
    for (uint32_t index : frame.lost) ask(index);
    for (const DeviceSample &device : frame.devices) ask(device.index);
  }
  for (const Pose &press : frame.presses) {
    recent_.push_front(Press{frame.time, press, pressingHand(frame, press)});
    ++pressCount_;
  }
  while (recent_.size() > kPressesShown) recent_.pop_back();
}

void TableView::render(std::string &text, const Frame &frame, TerminalSize size) {
  const size_t width = static_cast<size_t>(std::max(size.columns, 1));
  const size_t height = static_cast<size_t>(std::max(size.rows, 1));
  Layout &layout = *layout_;
  layout.absent.clear();
  for (const DeviceSample &device : frame.devices) {
    layout.absent.push_back(device.index < kSlotCount && absent_[device.index]);
  }

  Table &devices = layout.devices;
  devices.blocks.resize(frame.devices.empty() ? 2 : 3);
  fillControllers(devices.blocks[0], frame, serials_, digits_);
  fillTrackers(devices.blocks[1], frame, serials_, digits_);
  if (!frame.devices.empty()) {
    fillDevices(devices.blocks[2], frame, serials_, layout.absent, digits_);
  }
  Table &presses = layout.presses;
  fillPresses(presses.blocks[0], pressCount_, recent_, digits_);
  devices.fit(width);
  presses.fit(width);

  std::array<Placed, 4> placed{};
  size_t placedCount = 0;
  placed[placedCount++] = {&devices, &devices.blocks[0], 0};
  placed[placedCount++] = {&devices, &devices.blocks[1], 1};
  if (devices.blocks.size() > 2) placed[placedCount++] = {&devices, &devices.blocks[2], 3};
  placed[placedCount++] = {&presses, &presses.blocks[0], 2};
  Lines &lines = layout.lines;
  lines.count = 0;
  layout.addTop(frame);
  addBlocks(lines, placed.data(), placedCount, height);

  size_t tableWidth = std::max(devices.width(), presses.width());
  for (size_t i = 0; i < lines.count; ++i) {
    if (i != 1)
      tableWidth = std::max(tableWidth, displayColumns(lines.text[i]));  // not the library
  }
  markDevices(layout.marks, frame, layout.absent);
  if (!recent_.empty() && frame.time - recent_.front().time < kPressMarkedSeconds) {
    addMark(layout.marks, recent_.front().position, "*");
  }
  addPicture(lines, layout.picture, layout.marks, std::min(tableWidth, width), width, height);
  appendScreen(text, lines, width);
}

std::string TableView::render(const Frame &frame, TerminalSize size) {
  std::string text;
  render(text, frame, size);
  return text;
}

}  // namespace monitor
