// The whole pose matrix, row-major, into the library's one buffer.
#include <halvex.h>

#include "pose_snapshot.h"

namespace {

// Zero-filled at load; only GetTrackedObjectPose writes it.
double g_poseMatrix[12];

}  // namespace

double *GetTrackedObjectPose(int32_t deviceIndex) {
  const halvex::PoseSnapshot snapshot;
  const vr::HmdMatrix34_t &matrix = snapshot.matrix(deviceIndex);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) g_poseMatrix[4 * r + c] = static_cast<double>(matrix.m[r][c]);
  }
  return g_poseMatrix;
}
