#include "table_view.h"

#include <number_text/number_text.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "frame_rendering.h"
#include "init_error_names.h"
#include "room_picture.h"
#include "screen_text.h"

namespace monitor {
namespace {

// A value readable in a narrow column for any answer, huge or not a number:
// `digits` decimals while it is below 100, fewer beyond.
std::string valueText(double value, int digits) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  const double size = std::fabs(value);
  if (size < 99.99995) return rounded(value, digits);
  if (size < 99999.5) return rounded(value, std::min(digits, 1));
  const std::string scientific = number_text::scientific(value, 1);
  return scientific.size() <= 8 ? scientific : number_text::scientific(value, 0);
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
// ("hand", "n"), so blocks that share the other columns line up.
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
    while (shown_ > keyColumns_ &&
           span(shown_) + (shown_ < columns_.size() ? displayColumns(marker(shown_)) : 0) > width) {
      --shown_;
    }
  }

  std::string header(const Block &block) const {
    std::vector<std::string> names;
    for (size_t c = 0; c < shown_; ++c)
      names.push_back(c == 0 ? block.firstName : columns_[c].name);
    std::string text = joined(names, block.firstLeftAligned);
    if (shown_ < columns_.size()) text += marker(shown_);
    return text;
  }

  std::string line(const Block &block, const Row &row) const {
    if (row.note.empty()) return joined(row.cells, block.firstLeftAligned);
    const std::vector<std::string> keys(
        row.cells.begin(), row.cells.begin() + std::min(keyColumns_, row.cells.size()));
    std::string text = joined(keys, block.firstLeftAligned, true);
    return text + std::string(text.empty() ? 0 : 1, ' ') + row.note;
  }

  // The widest line the blocks' rows and headers take.
  size_t width() const {
    return span(shown_) + (shown_ < columns_.size() ? displayColumns(marker(shown_)) : 0);
  }

 private:
  size_t span(size_t count) const {
    size_t total = 0;
    for (size_t c = 0; c < count; ++c) total += widths_[c] + (c == 0 ? 0 : 1);
    return total;
  }

  std::string marker(size_t shown) const { return "  " + moreMarker(columns_.size() - shown); }

  // Cells padded to their widths, one space apart, the first to the left when
  // `firstLeft`; `padLast` pads the last one too, so what follows starts where
  // the next column would.
  std::string joined(const std::vector<std::string> &cells, bool firstLeft,
                     bool padLast = false) const {
    std::string text;
    for (size_t c = 0; c < shown_ && c < cells.size(); ++c) {
      const std::string cell = clipped(cells[c], widths_[c]);
      const std::string pad(widths_[c] - displayColumns(cell), ' ');
      if (c > 0) text += ' ';
      const bool left = c == 0 ? firstLeft : columns_[c].leftAligned;
      text += left ? cell + pad : pad + cell;
    }
    while (!padLast && !text.empty() && text.back() == ' ') text.pop_back();
    return text;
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

std::vector<std::string> poseRow(std::string first, uint32_t index, std::string serial,
                                 const Pose &p, int digits) {
  std::vector<std::string> cells{std::move(first), std::to_string(index), std::move(serial)};
  for (double value : {p.x, p.y, p.z, p.qw, p.qx, p.qy, p.qz}) {
    cells.push_back(valueText(value, digits));
  }
  return cells;
}

constexpr size_t kGap = 2;
// The narrowest picture beside the table, and the least it takes below it.
constexpr size_t kPictureColumnsBeside = 18;
constexpr size_t kPictureRowsBelow = 6;
constexpr size_t kPictureColumnsBelow = 40;

// How long the latest trigger press stays marked in the picture.
constexpr double kPressMarkedSeconds = 1.5;

std::vector<RoomMark> marksOf(const Frame &frame, const std::vector<bool> &absent) {
  std::vector<RoomMark> marks;
  for (size_t i = 0; i < frame.devices.size(); ++i) {
    const DeviceSample &device = frame.devices[i];
    if (absent[i]) continue;
    marks.push_back(RoomMark{device.pose.x, device.pose.z, std::to_string(device.index)});
  }
  for (const TrackerSample &tracker : frame.trackers) {
    marks.push_back(RoomMark{tracker.device.pose.x, tracker.device.pose.z,
                             std::to_string(tracker.device.index)});
  }
  for (const ControllerSample &controller : frame.controllers) {
    marks.push_back(
        RoomMark{controller.device.pose.x, controller.device.pose.z, controller.left ? "L" : "R"});
  }
  return marks;
}

// The picture beside the table when the window is wide enough, else below it
// when there are rows to spare, else none. `tableWidth` is the widest line of
// the table's blocks; longer top lines are cut to it to make room.
void addPicture(std::vector<std::string> &lines, std::vector<RoomMark> marks, size_t tableWidth,
                size_t width, size_t height) {
  if (width >= tableWidth + kGap + kPictureColumnsBeside) {
    const std::vector<std::string> picture = roomPicture(marks, width - tableWidth - kGap, height);
    lines.resize(std::max(lines.size(), picture.size()));
    for (size_t i = 0; i < picture.size(); ++i) {
      std::string &line = lines[i];
      line = clipped(line, tableWidth);
      line += std::string(tableWidth + kGap - displayColumns(line), ' ') + picture[i];
    }
    return;
  }
  if (width < kPictureColumnsBelow || lines.size() + 1 + kPictureRowsBelow > height) return;
  const std::vector<std::string> picture =
      roomPicture(marks, std::min(width, std::max(tableWidth, kPictureColumnsBelow)),
                  height - lines.size() - 1);
  lines.emplace_back();
  lines.insert(lines.end(), picture.begin(), picture.end());
}

// Lines joined for a screen: each starts where the last ended, clears the
// rest of its row (unless full, where clearing would take its last character),
// and the last one ends without a line feed, so the screen never scrolls.
std::string screen(const std::vector<std::string> &lines, size_t width) {
  std::string text = "\x1b[H";
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string line = clipped(lines[i], width);
    text += line;
    if (displayColumns(line) < width) text += "\x1b[K";
    if (i + 1 < lines.size()) text += "\r\n";
  }
  return text + "\x1b[J";
}

using Serials = std::array<std::string, kSlotCount>;

std::string serialOf(const Serials &serials, uint32_t index) {
  return index < kSlotCount ? printable(serials[index]) : std::string();
}

// Above the blocks: the frame, the library, the connection, the web view.
std::vector<std::string> topLines(const Session &session, const Frame &frame) {
  std::vector<std::string> top{
      "Halvex monitor   frame " + std::to_string(frame.number) + "   " +
          number_text::fixed(frame.time, 3) + " s   " + number_text::general(session.rate, 6) +
          " Hz   " + session.runtime + " runtime",
      "library     " + printable(session.library),
      "connection  " + initErrorName(session.status) + " (" + std::to_string(session.status) +
          ")   connected now: " + (frame.connected ? "yes" : "no") + "   Ctrl-C stops",
  };
  if (!session.web.empty()) top.push_back("web view    " + session.web);
  return top;
}

Block controllerBlock(const Frame &frame, const Serials &serials, int digits) {
  Block block{"controllers   left " + deviceIndexText(frame.left) + "   right " +
                  deviceIndexText(frame.right),
              "hand",
              {},
              true};
  for (const ControllerSample &controller : frame.controllers) {
    const uint32_t index = controller.device.index;
    block.rows.push_back(Row{poseRow(controller.left ? "left" : "right", index,
                                     serialOf(serials, index), controller.device.pose, digits)});
  }
  return block;
}

bool isLost(const Frame &frame, uint32_t index) {
  return std::find(frame.lost.begin(), frame.lost.end(), index) != frame.lost.end();
}

// The trackers the library counts, then those whose pose is lost.
Block trackerBlock(const Frame &frame, const Serials &serials, int digits) {
  Block block{"generic trackers " + std::to_string(frame.trackerCount) + "   highest " +
                  std::to_string(frame.highest) + (isLost(frame, frame.highest) ? " (lost)" : ""),
              "n",
              {}};
  for (const TrackerSample &tracker : frame.trackers) {
    const uint32_t index = tracker.device.index;
    block.rows.push_back(Row{poseRow(std::to_string(tracker.n), index, serialOf(serials, index),
                                     tracker.device.pose, digits)});
  }
  for (uint32_t index : frame.lost) {
    block.rows.push_back(Row{{"-", std::to_string(index), serialOf(serials, index)},
                             index == frame.highest ? "lost (the highest)" : "lost"});
  }
  return block;
}

// The devices asked for with --device; `absent` says which slots hold none.
Block deviceBlock(const Frame &frame, const Serials &serials, const std::vector<bool> &absent,
                  int digits) {
  Block block{"devices", "", {}};
  for (size_t i = 0; i < frame.devices.size(); ++i) {
    const DeviceSample &device = frame.devices[i];
    if (absent[i]) {
      block.rows.push_back(Row{{"", std::to_string(device.index), ""}, "not connected"});
      continue;
    }
    block.rows.push_back(
        Row{poseRow("", device.index, serialOf(serials, device.index), device.pose, digits)});
  }
  return block;
}

// `recent` latest first.
Block pressBlock(uint64_t count, const std::deque<TableView::Press> &recent, int digits) {
  Block block{
      "trigger presses " + std::to_string(count) + (recent.empty() ? "" : "   latest first:"),
      "time",
      {}};
  for (const TableView::Press &press : recent) {
    block.rows.push_back(
        Row{{number_text::fixed(press.time, 3) + " s", valueText(press.position.x, digits),
             valueText(press.position.y, digits), valueText(press.position.z, digits)}});
  }
  return block;
}

// Where a block's lines come from.
struct Placed {
  const Table *table;
  const Block *block;
  size_t priority;  // 0 keeps its rows first when the window is short
};

// The top lines and the blocks in `height` rows. Every heading first; then
// the rows, with their column names, by priority (controllers, trackers,
// presses, the devices asked for); then a blank line before each block if
// there is room. A heading whose rows do not all fit says how many are left
// out. A window too short even for the headings shows as many lines as fit,
// the last saying how many more there are.
std::vector<std::string> fitted(std::vector<std::string> lines, const std::vector<Placed> &placed,
                                size_t height) {
  size_t used = lines.size() + placed.size();
  std::vector<size_t> shown(placed.size(), 0);
  for (size_t priority = 0; priority < placed.size(); ++priority) {
    for (size_t b = 0; b < placed.size(); ++b) {
      if (placed[b].priority != priority || placed[b].block->rows.empty()) continue;
      if (used + 2 > height) continue;
      shown[b] = std::min(placed[b].block->rows.size(), height - used - 1);
      used += shown[b] + 1;
    }
  }
  const bool blanks = used + placed.size() <= height;

  for (size_t b = 0; b < placed.size(); ++b) {
    const Block &block = *placed[b].block;
    if (blanks) lines.emplace_back();
    const size_t hidden = block.rows.size() - shown[b];
    lines.push_back(block.heading + (hidden == 0 ? "" : "   " + moreMarker(hidden)));
    if (shown[b] == 0) continue;
    lines.push_back(placed[b].table->header(block));
    for (size_t i = 0; i < shown[b]; ++i)
      lines.push_back(placed[b].table->line(block, block.rows[i]));
  }
  if (lines.size() > height) {
    const size_t kept = height - 1;
    const std::string marker = "… " + std::to_string(lines.size() - kept) + " more lines";
    lines.resize(kept);
    lines.push_back(marker);
  }
  return lines;
}

}  // namespace

void TableView::take(const Frame &frame) {
  if (identity_) {
    constexpr double kSerialsAskedEvery = 1.0;  // seconds
    if (frame.time - serialsAskedAt_ >= kSerialsAskedEvery) {
      serialKnown_.reset();
      serialsAskedAt_ = frame.time;
    }
    auto ask = [this](uint32_t index) {
      if (index >= kSlotCount || serialKnown_[index]) return;
      serials_[index] = identity_->serial(index);
      absent_[index] = !identity_->connected(index);
      serialKnown_[index] = true;
    };
    for (const ControllerSample &controller : frame.controllers) ask(controller.device.index);
    for (const TrackerSample &tracker : frame.trackers) ask(tracker.device.index);
    for (uint32_t index : frame.lost) ask(index);
    for (const DeviceSample &device : frame.devices) ask(device.index);
  }
  for (const Pose &press : frame.presses) {
    recent_.push_front(Press{frame.time, press});
    ++pressCount_;
  }
  while (recent_.size() > kPressesShown) recent_.pop_back();
}

std::string TableView::render(const Frame &frame, TerminalSize size) const {
  const size_t width = static_cast<size_t>(std::max(size.columns, 1));
  const size_t height = static_cast<size_t>(std::max(size.rows, 1));
  std::vector<bool> absent;
  for (const DeviceSample &device : frame.devices) {
    absent.push_back(device.index < kSlotCount && absent_[device.index]);
  }

  Table devices = deviceTable();
  devices.blocks.push_back(controllerBlock(frame, serials_, digits_));
  devices.blocks.push_back(trackerBlock(frame, serials_, digits_));
  if (!frame.devices.empty()) {
    devices.blocks.push_back(deviceBlock(frame, serials_, absent, digits_));
  }
  Table presses({{"time"}, {"x"}, {"y"}, {"z"}}, 1);
  presses.blocks.push_back(pressBlock(pressCount_, recent_, digits_));
  devices.fit(width);
  presses.fit(width);

  std::vector<Placed> placed{{&devices, &devices.blocks[0], 0}, {&devices, &devices.blocks[1], 1}};
  if (devices.blocks.size() > 2) placed.push_back({&devices, &devices.blocks[2], 3});
  placed.push_back({&presses, &presses.blocks[0], 2});
  std::vector<std::string> lines = fitted(topLines(session_, frame), placed, height);

  size_t tableWidth = std::max(devices.width(), presses.width());
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i != 1) tableWidth = std::max(tableWidth, displayColumns(lines[i]));  // not the library
  }
  std::vector<RoomMark> marks = marksOf(frame, absent);
  if (!recent_.empty() && frame.time - recent_.front().time < kPressMarkedSeconds) {
    marks.push_back(RoomMark{recent_.front().position.x, recent_.front().position.z, "*"});
  }
  addPicture(lines, std::move(marks), std::min(tableWidth, width), width, height);
  return screen(lines, width);
}

}  // namespace monitor
