#include <simvr_scene/motion.h>

#include <simvr_scene/keyframe_stream.h>
#include <simvr_scene/prepared_device.h>

#include <simvr_scene/sines_of_turns.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace simvr::scene {
namespace {

// The steps of a pose evaluation, inlined into it: one straight run the
// processor can overlap, rather than calls it waits on.
#if defined(__GNUC__)
#define SIMVR_INLINE inline __attribute__((always_inline))
#else
#define SIMVR_INLINE inline
#endif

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

// Normalised linear interpolation along the shorter arc.
Quat blend(const Quat &a, Quat b, double s) {
  if (a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z < 0.0) b = {-b.w, -b.x, -b.y, -b.z};
  return normalized(Quat{a.w + s * (b.w - a.w), a.x + s * (b.x - a.x), a.y + s * (b.y - a.y),
                         a.z + s * (b.z - a.z)});
}

// The first in-plane direction of a circle: room x projected onto the plane,
// or room z when the axis is close to x; the second a quarter turn on.
void circleBasis(const Vec3 &axis, Vec3 &u, Vec3 &v) {
  const Vec3 reference = std::abs(axis.x) > 0.9 ? Vec3{0.0, 0.0, 1.0} : Vec3{1.0, 0.0, 0.0};
  u = normalized(reference - dot(reference, axis) * axis);
  v = cross(axis, u);
}

// A pose takes its sines in two batches (sines_of_turns.h): first those of
// the path's angle and of the sway's inner angle, then those of the sway's
// angle, which is the inner angle's sine times the amplitude. Each motion
// puts its angles, in turns, at its own place in each batch.

// How many of the first batch's angles are the path's: a circle's sine and
// cosine, a line's cosine.
SIMVR_INLINE size_t pathLanes(const PreparedMotion &m) {
  switch (m.kind) {
    case PreparedMotion::Kind::Circle:
      return 2;
    case PreparedMotion::Kind::Line:
      return 1;
    default:
      return 0;
  }
}

// Writes the first batch's angles of `m` at `seconds` to `turns`: the path's,
// then the sway's inner angle; returns how many.
SIMVR_INLINE size_t firstTurns(const PreparedMotion &m, double seconds, double *turns) {
  const double path = seconds * m.rate + m.phase;
  size_t n = 0;
  if (m.kind == PreparedMotion::Kind::Circle) turns[n++] = path;
  if (m.kind == PreparedMotion::Kind::Circle || m.kind == PreparedMotion::Kind::Line) {
    turns[n++] = path + kQuarterTurn;
  }
  if (m.sway) turns[n++] = seconds * m.swayRate;
  return n;
}

// The sway's angle in turns, from the sine of its inner angle.
SIMVR_INLINE double swayTurns(const PreparedMotion &m, double innerSine) {
  return m.swayAmplitude * innerSine;
}

// A circle's or a line's position from its sines in the first batch.
SIMVR_INLINE Vec3 pathPosition(const PreparedMotion &m, const double *sines) {
  if (m.kind == PreparedMotion::Kind::Circle) {
    return m.centre + m.radius * (sines[1] * m.u + sines[0] * m.v);
  }
  const double s = (1.0 - sines[0]) / 2.0;
  return m.from + s * m.span;
}

void rotationOf(const Quat &q, Rotation &r) {
  r[0][0] = 1 - 2 * (q.y * q.y + q.z * q.z);
  r[0][1] = 2 * (q.x * q.y - q.w * q.z);
  r[0][2] = 2 * (q.x * q.z + q.w * q.y);
  r[1][0] = 2 * (q.x * q.y + q.w * q.z);
  r[1][1] = 1 - 2 * (q.x * q.x + q.z * q.z);
  r[1][2] = 2 * (q.y * q.z - q.w * q.x);
  r[2][0] = 2 * (q.x * q.z - q.w * q.y);
  r[2][1] = 2 * (q.y * q.z + q.w * q.x);
  r[2][2] = 1 - 2 * (q.x * q.x + q.y * q.y);
}

vr::HmdMatrix34_t matrixOf(const Rotation &r, const Vec3 &position) {
  const double p[3] = {position.x, position.y, position.z};
  vr::HmdMatrix34_t m{};
  for (int row = 0; row < 3; ++row) {
    for (int c = 0; c < 3; ++c) m.m[row][c] = static_cast<float>(r[row][c]);
    m.m[row][3] = static_cast<float>(p[row]);
  }
  return m;
}

void product(const Rotation &a, const Rotation &b, Rotation &out) {
  for (int row = 0; row < 3; ++row) {
    for (int c = 0; c < 3; ++c) {
      out[row][c] = a[row][0] * b[0][c] + a[row][1] * b[1][c] + a[row][2] * b[2][c];
    }
  }
}

// r turned by the sway's angle a, given sin a and cos a:
// r + sin a (K r) + (1 - cos a) (K^2 r), with K r and K^2 r as given.
SIMVR_INLINE void sway(const double *sines, const Rotation &crossR, const Rotation &crossSquaredR,
                       Rotation &r) {
  const double sine = sines[0];
  const double versine = 1.0 - sines[1];
  for (int row = 0; row < 3; ++row) {
    for (int c = 0; c < 3; ++c) {
      r[row][c] = r[row][c] + sine * crossR[row][c] + versine * crossSquaredR[row][c];
    }
  }
}

Pose keyframesAt(const PreparedMotion &k, double seconds) {
  double t = seconds;
  if (k.loop && k.length > 0.0) t = std::fmod(t, k.length);
  t += k.start;
  const Keyframe *before = nullptr;
  const Keyframe *after = nullptr;
  if (k.stream) {
    const KeyframeStream::Track &track = k.stream->track(k.device);
    if (t <= track.first.time) return track.first.pose;
    if (t >= track.last.time) return track.last.pose;
    k.stream->around(k.device, t, before, after);
    if (before == after) return before->pose;
  } else {
    const std::vector<Keyframe> &frames = *k.frames;
    if (t <= frames.front().time) return frames.front().pose;
    if (t >= frames.back().time) return frames.back().pose;
    // The first frame later than t; the one before it is at or before t.
    const auto later =
        std::upper_bound(frames.begin(), frames.end(), t,
                         [](double time, const Keyframe &f) { return time < f.time; });
    before = &*(later - 1);
    after = &*later;
  }
  const Keyframe &a = *before;
  const Keyframe &b = *after;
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
    rotationOf(p.pose.orientation, p.rotation);
  }
  void operator()(const CircleMotion &m) const {
    p.kind = PreparedMotion::Kind::Circle;
    p.centre = m.centre;
    p.radius = m.radius;
    circleBasis(m.axis, p.u, p.v);
    periodic(m.period, m.phase, m.orientation);
  }
  void operator()(const LineMotion &m) const {
    p.kind = PreparedMotion::Kind::Line;
    p.from = m.from;
    p.span = m.to - m.from;
    periodic(m.period, m.phase, m.orientation);
  }
  void operator()(const KeyframeMotion &m) const {
    p.kind = PreparedMotion::Kind::Keyframes;
    p.frames = m.frames;
    p.stream = m.stream;
    p.device = m.device;
    double first = 0.0;
    double last = 0.0;
    if (m.stream) {
      first = m.stream->track(m.device).first.time;
      last = m.stream->track(m.device).last.time;
    } else {
      first = m.frames->front().time;
      last = m.frames->back().time;
    }
    p.start = m.shift ? first : 0.0;
    p.length = last - p.start;
    p.loop = m.loop;
  }
  // A circle's or a line's timing, as a rate in turns a second, and its
  // fixed orientation.
  void periodic(double period, double phase, const Quat &orientation) const {
    p.rate = 1.0 / period;
    p.phase = phase;
    p.pose.orientation = orientation;
    rotationOf(p.pose.orientation, p.rotation);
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
  if (p.sway) {
    const Vec3 &k = p.sway->axis;
    p.swayRate = 1.0 / p.sway->period;
    p.swayAmplitude = p.sway->amplitudeDegrees / 360.0;
    const Rotation cross = {{0.0, -k.z, k.y}, {k.z, 0.0, -k.x}, {-k.y, k.x, 0.0}};
    std::memcpy(p.swayCross, cross, sizeof cross);
    // K^2 = k k^T - 1 for a unit axis.
    const double axis[3] = {k.x, k.y, k.z};
    for (int row = 0; row < 3; ++row) {
      for (int c = 0; c < 3; ++c) {
        p.swayCrossSquared[row][c] = axis[row] * axis[c] - (row == c ? 1.0 : 0.0);
      }
    }
    product(p.swayCross, p.rotation, p.swayCrossRotation);
    product(p.swayCrossSquared, p.rotation, p.swayCrossSquaredRotation);
  }
  p.fixed = p.kind == PreparedMotion::Kind::Static && !p.sway;
  if (p.fixed) p.matrix = toMatrix(p.pose);
  return p;
}

Pose poseAt(const PreparedMotion &motion, double seconds) noexcept {
  seconds = std::max(seconds, 0.0);
  double turns[3], sines[3];
  const size_t lanes = firstTurns(motion, seconds, turns);
  sinesOfTurns(turns, sines, lanes);
  Pose pose = motion.pose;
  if (motion.kind == PreparedMotion::Kind::Keyframes) {
    pose = keyframesAt(motion, seconds);
  } else if (motion.kind != PreparedMotion::Kind::Static) {
    pose.position = pathPosition(motion, sines);
  }
  if (motion.sway) {
    // The turn about the axis as a quaternion: cos and sin of half its angle.
    const double half = swayTurns(motion, sines[lanes - 1]) / 2.0;
    const double halfTurns[2] = {half, half + kQuarterTurn};
    double halfSines[2];
    sinesOfTurns(halfTurns, halfSines, 2);
    const Vec3 &k = motion.sway->axis;
    const Quat about{halfSines[1], halfSines[0] * k.x, halfSines[0] * k.y, halfSines[0] * k.z};
    pose.orientation = normalized(multiply(about, pose.orientation));
  }
  return pose;
}

namespace {

// The pose as a matrix, given the motion's sines of both batches: the path's
// prepared rotation turned by the sway, with no quaternion to multiply and
// normalise.
SIMVR_INLINE vr::HmdMatrix34_t matrixFrom(const PreparedMotion &motion, double seconds,
                                          const double *pathSines,
                                          const double *swaySines) noexcept {
  if (motion.fixed) return motion.matrix;
  Rotation r;
  std::memcpy(r, motion.rotation, sizeof r);
  Vec3 position = motion.pose.position;
  if (motion.kind == PreparedMotion::Kind::Keyframes) {
    const Pose pose = keyframesAt(motion, seconds);
    position = pose.position;
    rotationOf(pose.orientation, r);
  } else if (motion.kind != PreparedMotion::Kind::Static) {
    position = pathPosition(motion, pathSines);
  }
  if (motion.sway) {
    if (motion.kind == PreparedMotion::Kind::Keyframes) {
      Rotation crossR, crossSquaredR;
      product(motion.swayCross, r, crossR);
      product(motion.swayCrossSquared, r, crossSquaredR);
      sway(swaySines, crossR, crossSquaredR, r);
    } else {
      sway(swaySines, motion.swayCrossRotation, motion.swayCrossSquaredRotation, r);
    }
  }
  return matrixOf(r, position);
}

// At most this many motions share one pair of batches, held on the stack.
constexpr size_t kGroup = 64;

void matricesOfGroup(const PreparedMotion *motions, size_t count, double seconds,
                     vr::HmdMatrix34_t *out) noexcept {
  // At most three angles a motion in the first batch, two in the second.
  double turns[3 * kGroup], sines[3 * kGroup];
  double swayTurnsOf[2 * kGroup], swaySines[2 * kGroup];
  size_t lanes = 0;
  for (size_t i = 0; i < count; ++i) lanes += firstTurns(motions[i], seconds, turns + lanes);
  if (lanes > 0) sinesOfTurns(turns, sines, lanes);
  lanes = 0;
  size_t swayLanes = 0;
  for (size_t i = 0; i < count; ++i) {
    const PreparedMotion &m = motions[i];
    lanes += pathLanes(m);
    if (!m.sway) continue;
    const double a = swayTurns(m, sines[lanes++]);
    swayTurnsOf[swayLanes++] = a;
    swayTurnsOf[swayLanes++] = a + kQuarterTurn;
  }
  if (swayLanes > 0) sinesOfTurns(swayTurnsOf, swaySines, swayLanes);
  lanes = 0;
  swayLanes = 0;
  for (size_t i = 0; i < count; ++i) {
    const PreparedMotion &m = motions[i];
    out[i] = matrixFrom(m, seconds, sines + lanes, swaySines + swayLanes);
    lanes += pathLanes(m) + (m.sway ? 1 : 0);
    swayLanes += m.sway ? 2 : 0;
  }
}

}  // namespace

void matricesAt(const PreparedMotion *motions, size_t count, double seconds,
                vr::HmdMatrix34_t *out) noexcept {
  seconds = std::max(seconds, 0.0);
  for (size_t begin = 0; begin < count; begin += kGroup) {
    const size_t n = count - begin < kGroup ? count - begin : kGroup;
    matricesOfGroup(motions + begin, n, seconds, out + begin);
  }
}

vr::HmdMatrix34_t matrixAt(const PreparedMotion &motion, double seconds) noexcept {
  vr::HmdMatrix34_t m;
  matricesAt(&motion, 1, seconds, &m);
  return m;
}

namespace {

// Sorted by start and overlapping or touching spans joined: at most one
// span starts at or before any moment and can hold it.
void sortAndJoin(std::vector<PreparedPoseLoss::Span> &spans) {
  std::sort(spans.begin(), spans.end(),
            [](const PreparedPoseLoss::Span &a, const PreparedPoseLoss::Span &b) {
              return a.from < b.from;
            });
  size_t kept = 0;
  for (const PreparedPoseLoss::Span &span : spans) {
    if (kept > 0 && span.from <= spans[kept - 1].to) {
      spans[kept - 1].to = std::max(spans[kept - 1].to, span.to);
    } else {
      spans[kept++] = span;
    }
  }
  spans.resize(kept);
  spans.shrink_to_fit();
}

}  // namespace

PreparedPoseLoss prepare(const std::vector<LostInterval> &lost) {
  PreparedPoseLoss p;
  for (const LostInterval &interval : lost) {
    if (!(interval.every > 0.0)) {
      p.once.push_back({interval.from, interval.to});
    } else if (interval.from >= 0.0 && interval.from < interval.to &&
               interval.to <= interval.every) {
      auto cycle =
          std::find_if(p.cycles.begin(), p.cycles.end(),
                       [&](const PreparedPoseLoss::Cycle &c) { return c.every == interval.every; });
      if (cycle == p.cycles.end()) cycle = p.cycles.insert(p.cycles.end(), {interval.every, {}});
      cycle->spans.push_back({interval.from, interval.to});
    } else {
      p.repeating.push_back(interval);
    }
  }
  sortAndJoin(p.once);
  for (PreparedPoseLoss::Cycle &cycle : p.cycles) sortAndJoin(cycle.spans);
  return p;
}

namespace {

// Whether `seconds` lies between the start of span `after - 1` (or the
// beginning) and the start of span `after` (or the end).
bool foundAt(const std::vector<PreparedPoseLoss::Span> &spans, double seconds, size_t after) {
  return after <= spans.size() && (after == 0 || spans[after - 1].from <= seconds) &&
         (after == spans.size() || seconds < spans[after].from);
}

// The span holding `seconds` among spans sorted and joined, if any.
bool heldBy(const std::vector<PreparedPoseLoss::Span> &spans, double seconds) {
  const auto after =
      std::upper_bound(spans.begin(), spans.end(), seconds,
                       [](double t, const PreparedPoseLoss::Span &span) { return t < span.from; });
  return after != spans.begin() && seconds < (after - 1)->to;
}

bool repeatingLossAt(const PreparedPoseLoss &lost, double seconds) {
  // Before 0 no cycle's span has begun; from 0 on, the moment's place in the
  // period is in a span exactly when the moment is in one of its repeats.
  if (seconds >= 0.0) {
    for (const PreparedPoseLoss::Cycle &cycle : lost.cycles) {
      if (heldBy(cycle.spans, std::fmod(seconds, cycle.every))) return true;
    }
  }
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
  Rotation r;
  rotationOf(pose.orientation, r);
  return matrixOf(r, pose.position);
}

}  // namespace simvr::scene
