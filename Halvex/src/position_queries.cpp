// Position x, y, z: column 3 of a slot's pose matrix, widened exactly.
#include <halvex.h>

#include "pose_snapshot.h"

namespace {

double positionElement(int32_t deviceIndex, int row) {
  const halvex::PoseSnapshot snapshot;
  return static_cast<double>(snapshot.matrix(deviceIndex).m[row][3]);
}

}  // namespace

double GetTrackedObjectXPosition(int32_t deviceIndex) { return positionElement(deviceIndex, 0); }
double GetTrackedObjectYPosition(int32_t deviceIndex) { return positionElement(deviceIndex, 1); }
double GetTrackedObjectZPosition(int32_t deviceIndex) { return positionElement(deviceIndex, 2); }
