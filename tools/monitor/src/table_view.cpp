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

// Each value column: eight characters and a space before them.
constexpr size_t kCellColumns = 9;

std::string rightAligned(const std::string &text) {
  const size_t columns = displayColumns(text);
  return std::string(columns < kCellColumns ? kCellColumns - columns : 1, ' ') + text;
}

// Readable in eight characters for any answer, huge or not a number.
std::string cell(double value) {
  if (std::isnan(value)) return rightAligned("nan");
  if (std::isinf(value)) return rightAligned(value > 0 ? "inf" : "-inf");
  const double size = std::fabs(value);
  if (size < 99.99995) return rightAligned(number_text::fixed(value, 4));
  if (size < 99999.5) return rightAligned(number_text::fixed(value, 1));
  const std::string scientific = number_text::scientific(value, 1);
  return rightAligned(scientific.size() < kCellColumns ? scientific
                                                       : number_text::scientific(value, 0));
}

struct Row {
  std::string prefix;
  std::vector<std::string> cells;
};

// Rows under a heading, the value columns cut from the right when the window
// is narrow.
struct Block {
  std::string heading;
  std::string corner;  // above the row prefixes
  std::vector<std::string> columns;
  std::vector<Row> rows;

  size_t headingLines() const { return rows.empty() ? 1 : 2; }

  // Value columns shown in `width`: all, or as many as leave room to say how many are not.
  size_t columnsShown(size_t width) const {
    const size_t prefix = displayColumns(corner);
    if (prefix + columns.size() * kCellColumns <= width) return columns.size();
    const size_t marker = 2 + displayColumns(moreMarker(columns.size()));
    if (prefix + marker >= width) return 0;
    return std::min(columns.size(), (width - prefix - marker) / kCellColumns);
  }

  std::string header(size_t width) const {
    const size_t shown = columnsShown(width);
    std::string text = corner;
    for (size_t i = 0; i < shown; ++i) text += rightAligned(columns[i]);
    if (shown < columns.size()) text += "  " + moreMarker(columns.size() - shown);
    return text;
  }

  std::string line(const Row &row, size_t width) const {
    const size_t shown = columnsShown(width);
    std::string text = row.prefix;
    for (size_t i = 0; i < shown && i < row.cells.size(); ++i) text += row.cells[i];
    return text;
  }

  // The heading, then `shown` lines of rows: the last one says how many rows
  // are left out when not all fit.
  void appendTo(std::vector<std::string> &lines, size_t shown, size_t width) const {
    lines.push_back(heading);
    if (rows.empty()) return;
    lines.push_back(header(width));
    const size_t whole = shown >= rows.size() ? rows.size() : (shown == 0 ? 0 : shown - 1);
    for (size_t i = 0; i < whole; ++i) lines.push_back(line(rows[i], width));
    if (whole < rows.size()) lines.push_back("  " + moreMarker(rows.size() - whole));
  }
};

const std::vector<std::string> kPoseColumns{"x", "y", "z", "qw", "qx", "qy", "qz"};

std::vector<std::string> poseCells(const Pose &p) {
  return {cell(p.x), cell(p.y), cell(p.z), cell(p.qw), cell(p.qx), cell(p.qy), cell(p.qz)};
}

// Serials are cut to this many columns: a real one ("LHR-1A2B3C4D") fits.
constexpr size_t kSerialColumns = 12;

// The table's own width, and how much room the picture needs beside or below it.
constexpr size_t kTableColumns = 80 + 1 + kSerialColumns;
constexpr size_t kGap = 2;
constexpr size_t kPictureColumnsBeside = 18;
constexpr size_t kPictureRowsBelow = 8;
constexpr size_t kPictureColumnsBelow = 40;

// How long the latest trigger press stays marked in the picture.
constexpr double kPressMarkedSeconds = 1.5;

std::vector<RoomMark> marksOf(const Frame &frame) {
  std::vector<RoomMark> marks;
  for (const DeviceSample &device : frame.devices) {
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
// when there are rows to spare, else none.
void addPicture(std::vector<std::string> &lines, std::vector<RoomMark> marks, size_t width,
                size_t height) {
  if (width >= kTableColumns + kGap + kPictureColumnsBeside) {
    const std::vector<std::string> picture =
        roomPicture(marks, width - kTableColumns - kGap, height);
    lines.resize(std::max(lines.size(), picture.size()));
    for (size_t i = 0; i < picture.size(); ++i) {
      std::string &line = lines[i];
      line = clipped(line, kTableColumns);
      line += std::string(kTableColumns + kGap - displayColumns(line), ' ') + picture[i];
    }
    return;
  }
  if (width < kPictureColumnsBelow || lines.size() + 1 + kPictureRowsBelow > height) return;
  const std::vector<std::string> picture =
      roomPicture(marks, std::min(width, kTableColumns), height - lines.size() - 1);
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

// " " and the serial in a fixed width, cut with "…" when longer.
std::string serialColumn(const Serials &serials, uint32_t index) {
  const std::string serial =
      index < kSlotCount ? clipped(printable(serials[index]), kSerialColumns) : std::string();
  return " " + serial + std::string(kSerialColumns - displayColumns(serial), ' ');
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

Block controllerBlock(const Frame &frame, const Serials &serials) {
  Block controllers{"controllers   left " + deviceIndexText(frame.left) + "   right " +
                        deviceIndexText(frame.right),
                    "  hand  index serial      ",
                    kPoseColumns,
                    {}};
  for (const ControllerSample &controller : frame.controllers) {
    controllers.rows.push_back(
        Row{std::string(controller.left ? "  left  " : "  right ") +
                number_text::rightAligned(std::to_string(controller.device.index), 5) +
                serialColumn(serials, controller.device.index),
            poseCells(controller.device.pose)});
  }
  return controllers;
}

// The trackers the library counts, then those whose pose is lost.
Block trackerBlock(const Frame &frame, const Serials &serials) {
  Block trackers{"generic trackers " + std::to_string(frame.trackerCount) + "   highest " +
                     std::to_string(frame.highest),
                 "     n      index serial      ",
                 kPoseColumns,
                 {}};
  for (const TrackerSample &tracker : frame.trackers) {
    trackers.rows.push_back(
        Row{"  " + number_text::rightAligned(std::to_string(tracker.n), 4) + " " +
                number_text::rightAligned(std::to_string(tracker.device.index), 10) +
                serialColumn(serials, tracker.device.index),
            poseCells(tracker.device.pose)});
  }
  for (uint32_t index : frame.lost) {
    trackers.rows.push_back(Row{"     -" + number_text::rightAligned(std::to_string(index), 11) +
                                    serialColumn(serials, index),
                                {rightAligned("lost")}});
  }
  return trackers;
}

// The devices asked for with --device.
Block deviceBlock(const Frame &frame, const Serials &serials) {
  Block devices{"devices", "    index serial      ", kPoseColumns, {}};
  for (const DeviceSample &device : frame.devices) {
    devices.rows.push_back(Row{"    " + number_text::rightAligned(std::to_string(device.index), 5) +
                                   serialColumn(serials, device.index),
                               poseCells(device.pose)});
  }
  return devices;
}

// `recent` latest first.
Block pressBlock(uint64_t count, const std::deque<TableView::Press> &recent) {
  Block presses{
      "trigger presses " + std::to_string(count) + (recent.empty() ? "" : "   latest first:"),
      "          time",
      {"x", "y", "z"},
      {}};
  for (const TableView::Press &press : recent) {
    presses.rows.push_back(
        Row{"  " + number_text::rightAligned(number_text::fixed(press.time, 3), 10) + " s",
            {cell(press.position.x), cell(press.position.y), cell(press.position.z)}});
  }
  return presses;
}

// The top lines and the blocks in `height` rows: every heading and one line
// of rows per block first; then a blank line before each block if there is
// room; then the rows, block by block. A window too short even for the
// headings shows as many lines as fit, the last saying how many more there are.
std::vector<std::string> fitted(std::vector<std::string> lines, const std::vector<Block> &blocks,
                                size_t width, size_t height) {
  size_t least = lines.size();
  for (const Block &block : blocks) least += block.headingLines() + (block.rows.empty() ? 0 : 1);
  const bool blanks = least + blocks.size() <= height;
  size_t spare = height > least ? height - least : 0;
  if (blanks) spare -= blocks.size();

  for (const Block &block : blocks) {
    if (blanks) lines.emplace_back();
    size_t shown = block.rows.empty() ? 0 : 1;
    const size_t more = std::min(spare, block.rows.size() - shown);
    shown += more;
    spare -= more;
    block.appendTo(lines, shown, width);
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
  std::vector<Block> blocks;
  blocks.push_back(controllerBlock(frame, serials_));
  blocks.push_back(trackerBlock(frame, serials_));
  if (!frame.devices.empty()) blocks.push_back(deviceBlock(frame, serials_));
  blocks.push_back(pressBlock(pressCount_, recent_));
  std::vector<std::string> lines = fitted(topLines(session_, frame), blocks, width, height);

  std::vector<RoomMark> marks = marksOf(frame);
  if (!recent_.empty() && frame.time - recent_.front().time < kPressMarkedSeconds) {
    marks.push_back(RoomMark{recent_.front().position.x, recent_.front().position.z, "*"});
  }
  addPicture(lines, std::move(marks), width, height);
  return screen(lines, width);
}

}  // namespace monitor
