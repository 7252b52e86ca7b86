#include <simvr_scene/motion.h>

#include <simvr_scene/prepared_device.h>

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

// The first in-plane direction of a circle: room x projected onto the plane,
// or room z when the axis is close to x; the second a quarter turn on.
void circleBasis(const Vec3 &axis, Vec3 &u, Vec3 &v) {
  const Vec3 reference = std::abs(axis.x) > 0.9 ? Vec3{0.0, 0.0, 1.0} : Vec3{1.0, 0.0, 0.0};
  u = normalized(reference - dot(reference, axis) * axis);
  v = cross(axis, u);
}

Pose circleAt(const PreparedMotion &c, double seconds) {
  const double angle = 2.0 * kPi * turns(seconds, c.period, c.phase);
  return {c.centre + c.radius * (std::cos(angle) * c.u + std::sin(angle) * c.v),
          c.pose.orientation};
}

Pose lineAt(const PreparedMotion &l, double seconds) {
  const double s = (1.0 - std::cos(2.0 * kPi * turns(seconds, l.period, l.phase))) / 2.0;
  return {l.from + s * l.span, l.pose.orientation};
}

Pose keyframesAt(const PreparedMotion &k, double seconds) {
  const std::vector<Keyframe> &frames = *k.frames;
  double t = seconds;
  if (k.loop && k.length > 0.0) t = std::fmod(t, k.length);
  t += k.start;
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

// What each kind of path leaves for the time of the call.
struct Preparation {
  PreparedMotion &p;
  void operator()(const StaticMotion &m) const {
    p.kind = PreparedMotion::Kind::Static;
    p.pose = m.pose;
  }
  void operator()(const CircleMotion &m) const {
    p.kind = PreparedMotion::Kind::Circle;
    p.centre = m.centre;
    p.radius = m.radius;
    circleBasis(m.axis, p.u, p.v);
    p.period = m.period;
    p.phase = m.phase;
    p.pose.orientation = m.orientation;
  }
  void operator()(const LineMotion &m) const {
    p.kind = PreparedMotion::Kind::Line;
    p.from = m.from;
    p.span = m.to - m.from;
    p.period = m.period;
    p.phase = m.phase;
    p.pose.orientation = m.orientation;
  }
  void operator()(const KeyframeMotion &m) const {
    p.kind = PreparedMotion::Kind::Keyframes;
    p.frames = m.frames;
    const std::vector<Keyframe> &frames = *m.frames;
    p.start = m.shift ? frames.front().time : 0.0;
    p.length = frames.back().time - p.start;
    p.loop = m.loop;
  }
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

PreparedMotion prepare(const Motion &motion) {
  PreparedMotion p;
  std::visit(Preparation{p}, motion.path);
  p.sway = motion.sway;
  p.fixed = p.kind == PreparedMotion::Kind::Static && !p.sway;
  if (p.fixed) p.matrix = toMatrix(p.pose);
  return p;
}

Pose poseAt(const PreparedMotion &motion, double seconds) noexcept {
  seconds = std::max(seconds, 0.0);
  Pose pose = motion.pose;
  switch (motion.kind) {
    case PreparedMotion::Kind::Static:
      break;
    case PreparedMotion::Kind::Circle:
      pose = circleAt(motion, seconds);
      break;
    case PreparedMotion::Kind::Line:
      pose = lineAt(motion, seconds);
      break;
    case PreparedMotion::Kind::Keyframes:
      pose = keyframesAt(motion, seconds);
      break;
  }
  if (motion.sway) {
    const Sway &sway = *motion.sway;
    const double degrees =
        sway.amplitudeDegrees * std::sin(2.0 * kPi * turns(seconds, sway.period, 0.0));
    pose.orientation =
        normalized(multiply(aboutAxis(sway.axis, degrees * kPi / 180.0), pose.orientation));
  }
  return pose;
}

vr::HmdMatrix34_t matrixAt(const PreparedMotion &motion, double seconds) noexcept {
  return motion.fixed ? motion.matrix : toMatrix(poseAt(motion, seconds));
}

PreparedPoseLoss prepare(const std::vector<LostInterval> &lost) {
  PreparedPoseLoss p;
  for (const LostInterval &interval : lost) {
    if (interval.every > 0.0) {
      p.repeating.push_back(interval);
    } else {
      p.once.push_back({interval.from, interval.to});
    }
  }
  // Sorted by start and overlapping or touching spans joined: at most one
  // span starts at or before any moment and can hold it.
  std::sort(p.once.begin(), p.once.end(),
            [](const PreparedPoseLoss::Span &a, const PreparedPoseLoss::Span &b) {
              return a.from < b.from;
            });
  size_t kept = 0;
  for (const PreparedPoseLoss::Span &span : p.once) {
    if (kept > 0 && span.from <= p.once[kept - 1].to) {
      p.once[kept - 1].to = std::max(p.once[kept - 1].to, span.to);
    } else {
      p.once[kept++] = span;
    }
  }
  p.once.resize(kept);
  p.once.shrink_to_fit();
  return p;
}

namespace {

// Whether `seconds` lies between the start of span `after - 1` (or the
// beginning) and the start of span `after` (or the end).
bool foundAt(const std::vector<PreparedPoseLoss::Span> &spans, double seconds, size_t after) {
  return after <= spans.size() && (after == 0 || spans[after - 1].from <= seconds) &&
         (after == spans.size() || seconds < spans[after].from);
}

bool repeatingLossAt(const PreparedPoseLoss &lost, double seconds) {
  for (const LostInterval &interval : lost.repeating) {
    if (seconds < interval.from) continue;
    const double since = std::fmod(seconds - interval.from, interval.every);
    if (since < interval.to - interval.from) return true;
  }
  return false;
}

}  // namespace

bool poseValidAt(const PreparedPoseLoss &lost, double seconds, size_t &hint) noexcept {
  const std::vector<PreparedPoseLoss::Span> &spans = lost.once;
  // The first span starting after `seconds`: where it was, or the next one
  // on, or else by binary search.
  if (!foundAt(spans, seconds, hint)) {
    if (foundAt(spans, seconds, hint + 1)) {
      ++hint;
    } else {
      hint = static_cast<size_t>(std::upper_bound(spans.begin(), spans.end(), seconds,
                                                  [](double t, const PreparedPoseLoss::Span &span) {
                                                    return t < span.from;
                                                  }) -
                                 spans.begin());
    }
  }
  // For from <= seconds, seconds - from < to - from exactly when seconds < to.
  if (hint > 0 && seconds < spans[hint - 1].to) return false;
  return !repeatingLossAt(lost, seconds);
}

bool poseValidAt(const PreparedPoseLoss &lost, double seconds) noexcept {
  size_t hint = 0;
  return poseValidAt(lost, seconds, hint);
}

Pose poseAt(const Motion &motion, double seconds) { return poseAt(prepare(motion), seconds); }

bool poseValidAt(const std::vector<LostInterval> &lost, double seconds) {
  return poseValidAt(prepare(lost), seconds);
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
