// Motion as a pure function of time, pinned at chosen instants; pose
// validity; the quaternion-to-matrix conversion the runtime serves.
#include <simvr_scene/default_scene.h>
#include <simvr_scene/motion.h>
#include <simvr_scene/prepared_device.h>
#include <simvr_scene/sines_of_turns.h>

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <vector>

namespace halvex_test {
namespace {

using namespace simvr::scene;

constexpr double kTolerance = 1e-12;
const double kHalfRoot2 = std::sqrt(0.5);

void expectAt(const Vec3 &actual, double x, double y, double z) {
  EXPECT_NEAR(actual.x, x, kTolerance);
  EXPECT_NEAR(actual.y, y, kTolerance);
  EXPECT_NEAR(actual.z, z, kTolerance);
}

Motion circle(Vec3 axis, double phase = 0.0) {
  CircleMotion c;
  c.centre = {1.0, 2.0, 3.0};
  c.radius = 0.5;
  c.period = 4.0;
  c.axis = axis;
  c.phase = phase;
  return Motion{c, std::nullopt};
}

TEST(SceneMotionTest, CircleTurnsCounterClockwiseAboutItsAxis) {
  struct Case {
    Vec3 axis;
    double phase, seconds;
    Vec3 expected;
  };
  const Case cases[] = {
      {{0, 1, 0}, 0.0, 0.0, {1.5, 2.0, 3.0}},  // starts along +x
      {{0, 1, 0}, 0.0, 1.0, {1.0, 2.0, 2.5}},  // a quarter turn: toward -z seen from above
      {{0, 1, 0}, 0.0, 2.0, {0.5, 2.0, 3.0}},
      {{0, 1, 0}, 0.0, 4.0, {1.5, 2.0, 3.0}},   // a whole period
      {{0, 1, 0}, 0.25, 0.0, {1.0, 2.0, 2.5}},  // phase in turns
      {{0, 0, 1}, 0.0, 1.0, {1.0, 2.5, 3.0}},   // upright circle
      {{1, 0, 0}, 0.0, 0.0, {1.0, 2.0, 3.5}},   // axis near x: starts along +z
      {{1, 0, 0}, 0.0, 1.0, {1.0, 1.5, 3.0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "axis " << c.axis.x << c.axis.y << c.axis.z << " phase "
                                    << c.phase << " t " << c.seconds);
    const Vec3 &e = c.expected;
    expectAt(poseAt(circle(c.axis, c.phase), c.seconds).position, e.x, e.y, e.z);
  }
}

TEST(SceneMotionTest, LineGoesToTheFarEndAndBackEachPeriod) {
  LineMotion l;
  l.from = {0.0, 0.0, 0.0};
  l.to = {2.0, 4.0, 6.0};
  l.period = 4.0;
  const Motion line{l, std::nullopt};
  expectAt(poseAt(line, 0.0).position, 0.0, 0.0, 0.0);
  expectAt(poseAt(line, 1.0).position, 1.0, 2.0, 3.0);
  expectAt(poseAt(line, 2.0).position, 2.0, 4.0, 6.0);
  expectAt(poseAt(line, 3.0).position, 1.0, 2.0, 3.0);
  expectAt(poseAt(line, 4.0).position, 0.0, 0.0, 0.0);
  // Eased: a quarter of the way out in time is less than a quarter of the way.
  EXPECT_LT(poseAt(line, 0.5).position.x, 0.5);
}

TEST(SceneMotionTest, SwayTurnsTheOrientationBackAndForth) {
  StaticMotion s;
  s.pose.position = {0.0, 1.0, 0.0};
  Motion swaying{s, Sway{{0.0, 1.0, 0.0}, 90.0, 4.0}};
  const Quat peak = poseAt(swaying, 1.0).orientation;  // sin = 1: +90 degrees about y
  EXPECT_NEAR(peak.w, kHalfRoot2, kTolerance);
  EXPECT_NEAR(peak.y, kHalfRoot2, kTolerance);
  const Quat back = poseAt(swaying, 3.0).orientation;  // -90 degrees
  EXPECT_NEAR(back.y, -kHalfRoot2, kTolerance);
  const Quat rest = poseAt(swaying, 2.0).orientation;
  EXPECT_NEAR(rest.w, 1.0, kTolerance);
  expectAt(poseAt(swaying, 1.0).position, 0.0, 1.0, 0.0);
}

// The runtime's own sine and cosine against libm's, over every part of a
// turn and at large times: a circle about y sits at centre + r (cos a, 0,
// -sin a).
TEST(SceneMotionTest, CircleFollowsTheTrueSineAndCosine) {
  const Motion m = circle({0, 1, 0}, 0.1);
  for (int i = 0; i <= 4000; ++i) {
    const double seconds = i < 2000 ? i * 0.0037 : 1e6 + i * 0.61;
    const double angle = 2.0 * 3.14159265358979323846 * (seconds / 4.0 + 0.1);
    SCOPED_TRACE(seconds);
    const Vec3 at = poseAt(m, seconds).position;
    EXPECT_NEAR(at.x, 1.0 + 0.5 * std::cos(angle), 1e-9);
    EXPECT_NEAR(at.z, 3.0 - 0.5 * std::sin(angle), 1e-9);
  }
}

// The matrix the runtime serves, built without the quaternion, is the
// pose's: the same position, the same rotation to float precision.
TEST(SceneMotionTest, PreparedMatrixIsThePose) {
  const Sway tilted{normalized(Vec3{0.3, 1.0, -0.4}), 40.0, 3.0};
  const Quat turned = normalized(Quat{0.9, 0.1, -0.3, 0.2});
  CircleMotion c;
  c.centre = {0.2, 1.4, -0.3};
  c.radius = 0.3;
  c.period = 5.0;
  c.axis = normalized(Vec3{0.0, 0.2, 1.0});
  c.orientation = turned;
  LineMotion l;
  l.from = {-1.0, 0.5, 0.0};
  l.to = {1.0, 1.5, 0.5};
  l.period = 2.5;
  l.phase = -0.3;
  l.orientation = turned;
  KeyframeMotion k;
  k.frames = std::make_shared<const std::vector<Keyframe>>(std::vector<Keyframe>{
      {0.0, {{0, 1, 0}, {}}}, {2.0, {{1, 1, 0}, turned}}, {3.0, {{1, 2, 0}, {0, 1, 0, 0}}}});
  k.loop = true;
  const Motion motions[] = {
      {StaticMotion{{{0.5, 1.0, 2.0}, turned}}, tilted},
      {c, std::nullopt},
      {c, Sway{{1, 0, 0}, 180.0, 7.0}},
      {l, tilted},
      {k, std::nullopt},
      {k, tilted},
  };
  for (size_t i = 0; i < std::size(motions); ++i) {
    const PreparedMotion prepared = prepare(motions[i]);
    for (const double seconds : {0.0, 0.37, 1.0, 2.2, 2.99, 17.125, 86400.5, 1e7 + 0.25}) {
      SCOPED_TRACE(testing::Message() << "motion " << i << " at " << seconds);
      const vr::HmdMatrix34_t served = matrixAt(prepared, seconds);
      const vr::HmdMatrix34_t pose = toMatrix(poseAt(motions[i], seconds));
      for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(served.m[r][3], pose.m[r][3]);
        for (int col = 0; col < 3; ++col) EXPECT_NEAR(served.m[r][col], pose.m[r][col], 3e-7);
      }
    }
  }
}

// The whole turns are taken away exactly: a fraction of a turn gives libm's
// sine of its angle, bit for bit, however many whole turns come before it
// (up to 2^40, where the sum is still exact); beyond 2^51 turns, where every
// double is whole or half, the sine is zero to within the sine of pi.
TEST(SceneMotionTest, SinesOfTurnsTakeTheWholeTurnsAwayExactly) {
  constexpr double kTwoPi = 2.0 * 3.14159265358979323846;
  std::vector<double> turns, expected;
  for (const double whole : {0.0, 1.0, -3.0, 1e6, -0x1p33, 0x1p40}) {
    // Halves left out: a tie rounds to the even whole, so its sign would
    // depend on the whole number.
    for (int k = -2047; k <= 2047; ++k) {
      turns.push_back(whole + k / 4096.0);
      expected.push_back(std::sin(kTwoPi * (k / 4096.0)));
    }
  }
  std::vector<double> sines(turns.size());
  sinesOfTurns(turns.data(), sines.data(), turns.size());
  for (size_t i = 0; i < turns.size(); ++i) {
    EXPECT_EQ(sines[i], expected[i]) << "turns " << turns[i];
  }
  const double quarters[] = {0.0, 0.25, -0.25, 7.75};
  double quarterSines[4];
  sinesOfTurns(quarters, quarterSines, 4);
  EXPECT_EQ(quarterSines[0], 0.0);
  EXPECT_EQ(quarterSines[1], 1.0);
  EXPECT_EQ(quarterSines[2], -1.0);
  EXPECT_EQ(quarterSines[3], -1.0);
  const double huge[] = {0x1p51, 0x1p51 + 0.5, -0x1p51 - 1.5, 0x1p60, 1e300};
  double hugeSines[5];
  sinesOfTurns(huge, hugeSines, 5);
  for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(hugeSines[i], 0.0, 1.3e-16) << "turns " << huge[i];
}

// Every device of the built-in room, its matrices taken together at many
// instants: each the one its motion gives alone, bit for bit, and the pose's
// (quaternions and all) to float precision.
TEST(SceneMotionTest, BatchedRoomIsEachDeviceAloneAndItsPose) {
  const ParseResult room = defaultScene();
  ASSERT_TRUE(room.scene) << room.error;
  std::vector<PreparedMotion> prepared;
  for (const Device &device : room.scene->devices) prepared.push_back(prepare(device.motion));
  std::vector<vr::HmdMatrix34_t> batched(prepared.size());
  for (int i = 0; i <= 3000; ++i) {
    const double seconds = i < 2000 ? i * 0.0137 : i < 2900 ? 86400.0 + i * 1.37 : 1e9 + i * 0.61;
    matricesAt(prepared.data(), prepared.size(), seconds, batched.data());
    for (size_t d = 0; d < prepared.size(); ++d) {
      SCOPED_TRACE(testing::Message() << "device " << d << " at " << seconds);
      const vr::HmdMatrix34_t alone = matrixAt(prepared[d], seconds);
      const vr::HmdMatrix34_t pose = toMatrix(poseAt(room.scene->devices[d].motion, seconds));
      for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
          EXPECT_EQ(batched[d].m[r][c], alone.m[r][c]) << r << "," << c;
          EXPECT_NEAR(batched[d].m[r][c], pose.m[r][c], 3e-7) << r << "," << c;
        }
      }
    }
  }
}

TEST(SceneMotionTest, SamePoseAtTheSameInstant) {
  const Motion m = circle({0.3, 1.0, 0.2}, 0.1);
  const Pose a = poseAt(m, 1234.5678);
  const Pose b = poseAt(m, 1234.5678);
  EXPECT_EQ(a.position.x, b.position.x);
  EXPECT_EQ(a.position.z, b.position.z);
}

TEST(SceneMotionTest, PoseLostInOnceAndRepeatingIntervals) {
  const std::vector<LostInterval> lost = {{1.0, 2.0, 0.0}, {4.5, 5.0, 5.0}};
  struct Case {
    double seconds;
    bool valid;
  };
  const Case cases[] = {
      {0.0, true},   {0.99, true}, {1.0, false},  {1.99, false},  {2.0, true},
      {4.49, true},  {4.5, false}, {4.99, false}, {5.0, true},    {9.5, false},
      {9.75, false}, {10.0, true}, {502.3, true}, {504.6, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(poseValidAt(lost, c.seconds), c.valid);
  }
  EXPECT_TRUE(poseValidAt(std::vector<LostInterval>{}, 3.0));
}

TEST(SceneMotionTest, QuaternionBecomesTheRotationOfTheMatrix) {
  // 90 degrees about z: x goes to y.
  const Pose turned{{0.5, 1.5, -2.0}, {kHalfRoot2, 0.0, 0.0, kHalfRoot2}};
  const vr::HmdMatrix34_t m = toMatrix(turned);
  const float expected[3][4] = {{0, -1, 0, 0.5f}, {1, 0, 0, 1.5f}, {0, 0, 1, -2.0f}};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], expected[r][c], 1e-7) << r << "," << c;
  }
  // Row-major with the translation in column 3, as the runtime reports it.
  EXPECT_EQ(m.m[1][3], 1.5f);

  const vr::HmdMatrix34_t identity = toMatrix(Pose{{0, 0, 0}, {}});
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(identity.m[r][c], r == c ? 1.0f : 0.0f);
  }
}

}  // namespace
}  // namespace halvex_test
