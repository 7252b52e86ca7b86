#include "views/room_picture.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace monitor {
namespace {

// Beyond this a coordinate is no place in a room: left out of the picture.
constexpr double kFarthest = 1e6;

// A terminal cell is about twice as tall as it is wide.
constexpr double kCellAspect = 2.0;

struct Extent {
  double left = -1.0, right = 1.0, near = -1.0,
         far = 1.0;  // x from left to right, z from near to far
};

bool drawable(const RoomMark &mark) {
  return std::isfinite(mark.x) && std::isfinite(mark.z) && std::fabs(mark.x) < kFarthest &&
         std::fabs(mark.z) < kFarthest;
}

// The marks' box with a quarter step to spare, widened to whole half steps,
// so the devices fill the picture and the scale changes only when one comes
// near a half step.
Extent extentOf(const std::vector<RoomMark> &marks, double step) {
  bool any = false;
  double left = 0, right = 0, near = 0, far = 0;
  for (const RoomMark &mark : marks) {
    if (!drawable(mark)) continue;
    if (!any) {
      left = right = mark.x;
      near = far = mark.z;
      any = true;
    }
    left = std::min(left, mark.x);
    right = std::max(right, mark.x);
    near = std::min(near, mark.z);
    far = std::max(far, mark.z);
  }
  Extent extent;
  if (!any) return extent;
  const double spare = step / 4.0;
  const double unit = step / 2.0;
  extent.left = std::floor((left - spare) / unit) * unit;
  extent.right = std::ceil((right + spare) / unit) * unit;
  extent.near = std::floor((near - spare) / unit) * unit;
  extent.far = std::ceil((far + spare) / unit) * unit;
  return extent;
}

// Where the picture's cells lie in the room: a grid line every `step` metres,
// the scale, and the room coordinates of the first column and row.
struct Layout {
  double step;
  double metresPerColumn;
  double metresPerRow;
  double leftEdge;
  double nearEdge;
};

// The smallest grid step of 1, 2 or 5 times a power of ten metres that
// leaves at least two rows (five columns) between lines, and
// the marks' box centred in the picture, the spare room split on both sides.
Layout layOut(const std::vector<RoomMark> &marks, size_t columns, size_t height) {
  double step = 1.0;
  Extent extent;
  double metresPerColumn = 0.0;
  for (;;) {
    extent = extentOf(marks, step);
    const double wide = extent.right - extent.left;
    const double deep = extent.far - extent.near;
    metresPerColumn =
        std::max(wide / static_cast<double>(columns),
                 deep / (kCellAspect * static_cast<double>(std::max<size_t>(height, 1))));
    if (step / metresPerColumn >= 6.0 || step >= kFarthest) break;
    const double decade = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    const double leading = std::round(step / decade);
    step = (leading == 1.0 ? 2.0 : leading == 2.0 ? 5.0 : 10.0) * decade;
  }
  const double metresPerRow = metresPerColumn * kCellAspect;
  const double centreX = (extent.left + extent.right) / 2.0;
  const double centreZ = (extent.near + extent.far) / 2.0;
  return Layout{step, metresPerColumn, metresPerRow,
                centreX - metresPerColumn * static_cast<double>(columns) / 2.0,
                centreZ - metresPerRow * static_cast<double>(height) / 2.0};
}

// Grid lines: the cells that hold a multiple of the step. Each cell's far
// edge is computed as the next cell's near edge, so that a line on an edge is
// drawn in exactly one of the two cells.
void drawGrid(std::vector<std::string> &lines, size_t columns, const Layout &layout) {
  const size_t height = lines.size() - 1;
  std::string *cells = lines.data() + 1;
  auto crosses = [&layout](double first, double size, size_t cell) {
    const double from = first + size * static_cast<double>(cell);
    const double to = first + size * static_cast<double>(cell + 1);
    return std::floor(to / layout.step) != std::floor(from / layout.step);
  };
  for (size_t c = 0; c < columns; ++c) {
    if (!crosses(layout.leftEdge, layout.metresPerColumn, c)) continue;
    for (size_t r = 0; r < height; ++r) cells[r][c] = '.';
  }
  for (size_t r = 0; r < height; ++r) {
    if (!crosses(layout.nearEdge, layout.metresPerRow, r)) continue;
    for (size_t c = 0; c < columns; ++c) cells[r][c] = cells[r][c] == '.' ? '+' : '.';
  }
}

// The room's origin (x = 0, z = 0) as "o" where it is in the picture; the
// devices are drawn over it.
void drawOrigin(std::vector<std::string> &lines, size_t columns, const Layout &layout) {
  const size_t height = lines.size() - 1;
  const double column = std::floor((0.0 - layout.leftEdge) / layout.metresPerColumn);
  const double row = std::floor((0.0 - layout.nearEdge) / layout.metresPerRow);
  if (column < 0 || row < 0 || column >= static_cast<double>(columns) ||
      row >= static_cast<double>(height)) {
    return;
  }
  lines[1 + static_cast<size_t>(row)][static_cast<size_t>(column)] = 'o';
}

// Each label from its mark's cell to the right, cut at the picture's edge.
void drawMarks(std::vector<std::string> &lines, size_t columns, const std::vector<RoomMark> &marks,
               const Layout &layout) {
  const size_t height = lines.size() - 1;
  std::string *cells = lines.data() + 1;
  for (const RoomMark &mark : marks) {
    if (!drawable(mark)) continue;
    const double column = std::floor((mark.x - layout.leftEdge) / layout.metresPerColumn);
    const double row = std::floor((mark.z - layout.nearEdge) / layout.metresPerRow);
    if (row < 0 || row >= static_cast<double>(height) || column < 0) continue;
    for (size_t i = 0; i < mark.label.size(); ++i) {
      const double at = column + static_cast<double>(i);
      if (at >= static_cast<double>(columns)) break;
      cells[static_cast<size_t>(row)][static_cast<size_t>(at)] = mark.label[i];
    }
  }
}

// The longest title that fits whole: a cut one would hide the grid's step.
void writeTitle(std::string &title, double step, size_t columns) {
  char digits[24];
  const char *end = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(step)).ptr;
  const std::string_view number(digits, static_cast<size_t>(end - digits));
  const std::string_view view = "top view, ";
  const size_t grid = 5 + number.size() + 2;  // "grid N m"
  title.clear();
  if (view.size() + grid <= columns) title += view;
  title += "grid ";
  title += number;
  title += " m";
  if (view.size() + grid + 18 + 10 <= columns) {
    title += "   x right, z down, o origin";
  } else if (view.size() + grid + 18 <= columns) {
    title += "   x right, z down";
  } else if (view.size() + grid + 9 <= columns) {
    title += ", x right";
  }
  if (title.size() > columns) title.resize(columns);
}

}  // namespace

void drawRoomPicture(std::vector<std::string> &lines, const std::vector<RoomMark> &marks,
                     size_t columns, size_t rows) {
  if (rows == 0 || columns == 0) {
    lines.clear();
    return;
  }
  const size_t height = rows - 1;  // below the title
  const Layout layout = layOut(marks, columns, height);
  lines.resize(rows);
  for (size_t r = 1; r < rows; ++r) lines[r].assign(columns, ' ');
  drawGrid(lines, columns, layout);
  drawOrigin(lines, columns, layout);
  drawMarks(lines, columns, marks, layout);
  writeTitle(lines[0], layout.step, columns);
}

std::vector<std::string> roomPicture(const std::vector<RoomMark> &marks, size_t columns,
                                     size_t rows) {
  std::vector<std::string> lines;
  drawRoomPicture(lines, marks, columns, rows);
  return lines;
}

}  // namespace monitor
