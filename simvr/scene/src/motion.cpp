#include <simvr_scene/motion.h>

#include <algorithm>
#include <cmath>

namespace simvr::scene {
namespace {

constexpr double kPi = 3.14159265358979323846;

Vec3 operator+(const Vec3 &a, const Vec3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(const Vec3 &a, const Vec3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(double s, const Vec3 &v) { return {s * v.x, s * v.y, s * v.z}; }
double dot(const Vec3 &a, const Vec3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(const Vec3 &a, const Vec3 &b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Quat multiply(const Quat &a, const Quat &b) {
  return {
      a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
      a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

Quat aboutAxis(const Vec3 &axis, double radians) {
  const double s = std::sin(radians / 2.0);
  return {std::cos(radians / 2.0), s * axis.x, s * axis.y, s * axis.z};
}

// Normalised linear interpolation along the shorter arc.
Quat blend(const Quat &a, Quat b, double s) {
  if (a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z < 0.0) b = {-b.w, -b.x, -b.y, -b.z};
  return normalized(Quat{a.w + s * (b.w - a.w), a.x + s * (b.x - a.x), a.y + s * (b.y - a.y),
                         a.z + s * (b.z - a.z)});
}

// Turns of a periodic motion, wrapped to [0, 1) so large times keep precision
// in the trigonometry.
double turns(double seconds, double period, double phase) {
  const double t = seconds / period + phase;
  return t - std::floor(t);
}

Pose circleAt(const CircleMotion &c, double seconds) {
  // The first in-plane direction: room x projected onto the plane, or room z
  // when the axis is close to x.
  const Vec3 reference = std::abs(c.axis.x) > 0.9 ? Vec3{0.0, 0.0, 1.0} : Vec3{1.0, 0.0, 0.0};
  const Vec3 u = normalized(reference - dot(reference, c.axis) * c.axis);
  const Vec3 v = cross(c.axis, u);
  const double angle = 2.0 * kPi * turns(seconds, c.period, c.phase);
  return {c.centre + c.radius * (std::cos(angle) * u + std::sin(angle) * v), c.orientation};
}

Pose lineAt(const LineMotion &l, double seconds) {
  const double s = (1.0 - std::cos(2.0 * kPi * turns(seconds, l.period, l.phase))) / 2.0;
  return {l.from + s * (l.to - l.from), l.orientation};
}

Pose keyframesAt(const KeyframeMotion &k, double seconds) {
  const std::vector<Keyframe> &frames = k.frames;
  // The recording's time at scene time 0.
  const double start = k.shift ? frames.front().time : 0.0;
  const double length = frames.back().time - start;
  double t = seconds;
  if (k.loop && length > 0.0) t = std::fmod(t, length);
  t += start;
  if (t <= frames.front().time) return frames.front().pose;
  if (t >= frames.back().time) return frames.back().pose;
  // The first frame later than t; the one before it is at or before t.
  const auto later = std::upper_bound(frames.begin(), frames.end(), t,
                                      [](double time, const Keyframe &f) { return time < f.time; });
  const Keyframe &a = *(later - 1);
  const Keyframe &b = *later;
  const double s = (t - a.time) / (b.time - a.time);
  return {a.pose.position + s * (b.pose.position - a.pose.position),
          blend(a.pose.orientation, b.pose.orientation, s)};
}

struct PathAt {
  double seconds;
  Pose operator()(const StaticMotion &m) const { return m.pose; }
  Pose operator()(const CircleMotion &m) const { return circleAt(m, seconds); }
  Pose operator()(const LineMotion &m) const { return lineAt(m, seconds); }
  Pose operator()(const KeyframeMotion &m) const { return keyframesAt(m, seconds); }
};

}  // namespace

Quat normalized(const Quat &q) {
  const double n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
  return {q.w / n, q.x / n, q.y / n, q.z / n};
}

Vec3 normalized(const Vec3 &v) {
  const double n = std::sqrt(dot(v, v));
  return {v.x / n, v.y / n, v.z / n};
}

Pose poseAt(const Motion &motion, double seconds) {
  seconds = std::max(seconds, 0.0);
  Pose pose = std::visit(PathAt{seconds}, motion.path);
  if (motion.sway) {
    const Sway &sway = *motion.sway;
    const double degrees =
        sway.amplitudeDegrees * std::sin(2.0 * kPi * turns(seconds, sway.period, 0.0));
    pose.orientation =
        normalized(multiply(aboutAxis(sway.axis, degrees * kPi / 180.0), pose.orientation));
  }
  return pose;
}

bool poseValidAt(const std::vector<LostInterval> &lost, double seconds) {
  for (const LostInterval &interval : lost) {
    if (seconds < interval.from) continue;
    double since = seconds - interval.from;
    if (interval.every > 0.0) since = std::fmod(since, interval.every);
    if (since < interval.to - interval.from) return false;
  }
  return true;
}

vr::HmdMatrix34_t toMatrix(const Pose &pose) {
  const Quat &q = pose.orientation;
  const double rotation[3][3] = {
      {1 - 2 * (q.y * q.y + q.z * q.z), 2 * (q.x * q.y - q.w * q.z), 2 * (q.x * q.z + q.w * q.y)},
      {2 * (q.x * q.y + q.w * q.z), 1 - 2 * (q.x * q.x + q.z * q.z), 2 * (q.y * q.z - q.w * q.x)},
      {2 * (q.x * q.z - q.w * q.y), 2 * (q.y * q.z + q.w * q.x), 1 - 2 * (q.x * q.x + q.y * q.y)},
  };
  const double position[3] = {pose.position.x, pose.position.y, pose.position.z};
  vr::HmdMatrix34_t m{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m.m[r][c] = static_cast<float>(rotation[r][c]);
    m.m[r][3] = static_cast<float>(position[r]);
  }
  return m;
}

}  // namespace simvr::scene
