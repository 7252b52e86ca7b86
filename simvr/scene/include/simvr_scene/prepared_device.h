// A scene device made ready to be evaluated many times a second: everything
// about its motion that does not depend on time worked out once, when the
// scene is loaded, and its pose-loss intervals sorted for binary search.
// Evaluating one never allocates, and gives what poseAt and poseValidAt give
// for the device's motion and intervals at the same time: the same positions
// and validity, the same rotation to float precision (a matrix built without
// the quaternion).
#ifndef SIMVR_SCENE_PREPARED_DEVICE_H
#define SIMVR_SCENE_PREPARED_DEVICE_H

#include <simvr_scene/scene.h>

#include <openvr.h>

#include <cstddef>
#include <optional>
#include <vector>

namespace simvr::scene {

// A rotation as the 3x3 matrix it applies, rows first.
using Rotation = double[3][3];

struct PreparedMotion {
  enum class Kind { Static, Circle, Line, Keyframes };
  Kind kind = Kind::Static;
  // Static: the pose; the others: the orientation the path carries.
  Pose pose;
  // The same orientation as a matrix (all but keyframes).
  Rotation rotation{};
  // Circle: centre + radius (cos a u + sin a v); line: from + s (to - from).
  Vec3 centre, u, v;
  double radius = 0.0;
  Vec3 from, span;
  double rate = 1.0;  // turns a second: 1 / the motion's period
  double phase = 0.0;
  // Keyframes: the rows, the recording's time at scene time 0 and the length.
  KeyframeRows frames;
  std::shared_ptr<KeyframeStream> stream;  // instead of `frames`, for a long recording
  uint32_t device = 0;
  double start = 0.0;
  double length = 0.0;
  bool loop = false;
  std::optional<Sway> sway;
  // The sway's turns a second, its amplitude in turns, and the cross-product
  // matrix K of its axis and K^2: turned by angle a, the path's rotation is
  // (1 + sin a K + (1 - cos a) K^2) times it.
  double swayRate = 0.0;
  double swayAmplitude = 0.0;
  Rotation swayCross{};
  Rotation swayCrossSquared{};
  // K and K^2 times the path's rotation, for paths that keep one.
  Rotation swayCrossRotation{};
  Rotation swayCrossSquaredRotation{};
  // A static path without sway: the matrix it always shows.
  bool fixed = false;
  vr::HmdMatrix34_t matrix{};
};

// Pose-loss intervals: the one-off ones merged and sorted by start; the
// repeating ones that lie within their first period (0 <= from < to <=
// every, as a looping recording's are) by period, merged and sorted as
// spans of the period, so a moment is found among any number of them by a
// binary search; the other repeating ones as they are.
struct PreparedPoseLoss {
  struct Span {
    double from, to;
  };
  struct Cycle {
    double every;
    std::vector<Span> spans;  // within [0, every)
  };
  std::vector<Span> once;
  std::vector<Cycle> cycles;
  std::vector<LostInterval> repeating;
};

PreparedMotion prepare(const Motion &motion);
PreparedPoseLoss prepare(const std::vector<LostInterval> &lost);

Pose poseAt(const PreparedMotion &motion, double seconds) noexcept;
vr::HmdMatrix34_t matrixAt(const PreparedMotion &motion, double seconds) noexcept;
// matrixAt for `count` motions at once, out[i] for motions[i]: their sines
// and cosines taken together in two batches (the second for the sways,
// whose angle is a sine itself), which costs less than each motion taking
// its own. Each matrix is the one matrixAt gives, bit for bit.
void matricesAt(const PreparedMotion *motions, size_t count, double seconds,
                vr::HmdMatrix34_t *out) noexcept;
bool poseValidAt(const PreparedPoseLoss &lost, double seconds) noexcept;
// The same, starting from `hint` (where the last call found the moment
// among the spans, updated): a runtime asked again and again at moments
// close together finds each in constant time instead of searching.
bool poseValidAt(const PreparedPoseLoss &lost, double seconds, size_t &hint) noexcept;

}  // namespace simvr::scene

#endif  // SIMVR_SCENE_PREPARED_DEVICE_H
