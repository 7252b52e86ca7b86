#include "room_picture.h"

#include <algorithm>
#include <cmath>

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

// The marks' box with a quarter step to spare, widened to whole grid steps,
// so the scale changes only when a device comes near a grid line.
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
  extent.left = std::floor((left - spare) / step) * step;
  extent.right = std::ceil((right + spare) / step) * step;
  extent.near = std::floor((near - spare) / step) * step;
  extent.far = std::ceil((far + spare) / step) * step;
  return extent;
}

}  // namespace

std::vector<std::string> roomPicture(const std::vector<RoomMark> &marks, size_t columns,
                                     size_t rows) {
  std::vector<std::string> lines;
  if (rows == 0 || columns == 0) return lines;
  const size_t height = rows - 1;  // below the title

  // The smallest grid step that leaves at least three cells between lines.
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
    if (step / metresPerColumn >= 3.0 || step >= kFarthest) break;
    step *= 10.0;
  }
  const double metresPerRow = metresPerColumn * kCellAspect;

  // Centred: the spare room split on both sides.
  const double centreX = (extent.left + extent.right) / 2.0;
  const double centreZ = (extent.near + extent.far) / 2.0;
  const double leftEdge = centreX - metresPerColumn * static_cast<double>(columns) / 2.0;
  const double nearEdge = centreZ - metresPerRow * static_cast<double>(height) / 2.0;
  auto columnOf = [&](double x) { return std::floor((x - leftEdge) / metresPerColumn); };
  auto rowOf = [&](double z) { return std::floor((z - nearEdge) / metresPerRow); };

  std::vector<std::string> cells(height, std::string(columns, ' '));
  // Grid lines: the cells that hold a multiple of the step.
  for (size_t c = 0; c < columns; ++c) {
    const double from = leftEdge + metresPerColumn * static_cast<double>(c);
    const bool line = std::floor((from + metresPerColumn) / step) != std::floor(from / step);
    for (size_t r = 0; line && r < height; ++r) cells[r][c] = '.';
  }
  for (size_t r = 0; r < height; ++r) {
    const double from = nearEdge + metresPerRow * static_cast<double>(r);
    if (std::floor((from + metresPerRow) / step) == std::floor(from / step)) continue;
    for (size_t c = 0; c < columns; ++c) cells[r][c] = cells[r][c] == '.' ? '+' : '.';
  }
  for (const RoomMark &mark : marks) {
    if (!drawable(mark)) continue;
    const double column = columnOf(mark.x), row = rowOf(mark.z);
    if (row < 0 || row >= static_cast<double>(height) || column < 0) continue;
    for (size_t i = 0; i < mark.label.size(); ++i) {
      const double at = column + static_cast<double>(i);
      if (at >= static_cast<double>(columns)) break;
      cells[static_cast<size_t>(row)][static_cast<size_t>(at)] = mark.label[i];
    }
  }

  const std::string stepText = std::to_string(static_cast<long long>(step));
  lines.push_back("top view, grid " + stepText + " m   x right, z down");
  lines.insert(lines.end(), cells.begin(), cells.end());
  return lines;
}

}  // namespace monitor
