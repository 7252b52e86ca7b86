// Quaternion components from the rotation part of a slot's pose matrix. Every
// step is fixed to the bit: radicands summed left to right in float, clamped
// (anything not > 0, NaN included, becomes +0.0), sqrtf, halved in float, and
// only then widened; x, y, z take the sign bit of a float difference.
#include <halvex.h>

#include "pose_snapshot.h"

#include <cfloat>
#include <cmath>

static_assert(FLT_EVAL_METHOD == 0, "float arithmetic must round to float at every step");

namespace {

using Matrix = vr::HmdMatrix34_t;

double magnitude(float radicand) {
  const float clamped = radicand > 0.0f ? radicand : 0.0f;
  const float half = std::sqrt(clamped) * 0.5f;
  return static_cast<double>(half);
}

double signedComponent(float radicand, float signSource) {
  return std::copysign(magnitude(radicand), static_cast<double>(signSource));
}

}  // namespace

double GetTrackedObjectQuaternionW(int32_t deviceIndex) {
  const halvex::PoseSnapshot snapshot;
  const Matrix &r = snapshot.matrix(deviceIndex);
  return magnitude(r.m[0][0] + 1.0f + r.m[1][1] + r.m[2][2]);
}

double GetTrackedObjectQuaternionX(int32_t deviceIndex) {
  const halvex::PoseSnapshot snapshot;
  const Matrix &r = snapshot.matrix(deviceIndex);
  return signedComponent(r.m[0][0] + 1.0f - r.m[1][1] - r.m[2][2], r.m[2][1] - r.m[1][2]);
}

double GetTrackedObjectQuaternionY(int32_t deviceIndex) {
  const halvex::PoseSnapshot snapshot;
  const Matrix &r = snapshot.matrix(deviceIndex);
  return signedComponent(1.0f - r.m[0][0] + r.m[1][1] - r.m[2][2], r.m[0][2] - r.m[2][0]);
}

double GetTrackedObjectQuaternionZ(int32_t deviceIndex) {
  const halvex::PoseSnapshot snapshot;
  const Matrix &r = snapshot.matrix(deviceIndex);
  return signedComponent(1.0f - r.m[0][0] - r.m[1][1] + r.m[2][2], r.m[1][0] - r.m[0][1]);
}
