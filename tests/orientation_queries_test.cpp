// Orientation queries: every component is compared by its bit pattern, so a
// -0.0 for +0.0, a NaN, or a result rounded in double instead of float shows.
// The snapshot each call takes, indices outside the slots and the answers
// without a system interface are rows of reading_exports_test.cpp, and so is
// an invalid pose.
#include <test_support/simulated_runtime_test.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <limits>
#include <random>
#include <sstream>

namespace halvex_test {
namespace {

std::string describe(double value) {
  std::ostringstream out;
  out << std::setprecision(17) << value << " (0x" << std::hex << bitsOf(value) << ")";
  return out.str();
}

::testing::AssertionResult sameBits(double actual, double expected) {
  if (bitsOf(actual) == bitsOf(expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "got " << describe(actual) << ", want " << describe(expected);
}

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
// Half of the float square root of 2, widened: not the double 0.7071067811865476.
constexpr double kHalfRoot2 = 0x1.6a09e6p-1;
static_assert(kHalfRoot2 == 0.707106769084930419921875, "float sqrt(2) / 2");

struct Quaternion {
  double w, x, y, z;
};

class OrientationQueriesTest : public SimulatedRuntimeTest {
 protected:
  void SetUp() override {
    SimulatedRuntimeTest::SetUp();
    connect();
  }

  Quaternion query(int32_t index) const {
    return {
        halvex().GetTrackedObjectQuaternionW(index), halvex().GetTrackedObjectQuaternionX(index),
        halvex().GetTrackedObjectQuaternionY(index), halvex().GetTrackedObjectQuaternionZ(index)};
  }
};

void expectQuaternion(const Quaternion &actual, const Quaternion &expected) {
  EXPECT_TRUE(sameBits(actual.w, expected.w)) << "w";
  EXPECT_TRUE(sameBits(actual.x, expected.x)) << "x";
  EXPECT_TRUE(sameBits(actual.y, expected.y)) << "y";
  EXPECT_TRUE(sameBits(actual.z, expected.z)) << "z";
}

struct ExactCase {
  const char *name;
  float rotation[3][3];
  Quaternion expected;
};

// Noise that pushes the diagonal sum of a 180° turn about x just below -1.
constexpr float kJustBelowMinusOne = -1.00000012f;
static_assert(kJustBelowMinusOne == -1.0f - FLT_EPSILON, "one ulp below -1");

const ExactCase kExactCases[] = {
    {"identity", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1.0, 0.0, 0.0, 0.0}},
    {"identity, m[2][1] = -0.0", {{1, 0, 0}, {0, 1, 0}, {0, -0.0f, 1}}, {1.0, -0.0, 0.0, 0.0}},
    {"all zeros", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {0.5, 0.5, 0.5, 0.5}},
    {"+90 about x", {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {kHalfRoot2, kHalfRoot2, 0.0, 0.0}},
    {"+90 about y", {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}, {kHalfRoot2, 0.0, kHalfRoot2, 0.0}},
    {"+90 about z", {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {kHalfRoot2, 0.0, 0.0, kHalfRoot2}},
    // All three differences vanish: x and y both positive although the axis
    // has opposite signs.
    {"180 about (1,-1,0)/sqrt2",
     {{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}},
     {0.0, kHalfRoot2, kHalfRoot2, 0.0}},
    // W's radicand is -2^-23: +0.0, not NaN. X's 1+1+(1+2^-23) ties to 3, so
    // it is exactly 1; Z's radicand is 2^-23.
    {"near 180 about x",
     {{1, 0, 0}, {0, kJustBelowMinusOne, 0}, {0, 0, -1}},
     {0.0, 1.0, 0.0, 0x1.6a09e6p-13}},
    // Every radicand is NaN, so every magnitude is +0.0; Z keeps the sign of
    // its difference 0 - 0.5.
    {"NaN diagonal", {{kNaN, 0.5f, 0}, {0, 1, 0}, {0, 0, 1}}, {0.0, 0.0, 0.0, -0.0}},
    // +inf radicands pass the clamp; X is signed by 0 - 0.25.
    {"+inf diagonal", {{kInf, 0, 0}, {0, 1, 0.25f}, {0, 0, 1}}, {kInf, -kInf, 0.0, 0.0}},
    // inf - inf is NaN for X and Y, -inf for Z: all clamped to +0.0.
    {"two +inf diagonals", {{kInf, 0, 0}, {0, kInf, 0}, {0, 0, 1}}, {kInf, 0.0, 0.0, 0.0}},
    // W's radicand is -2: +0.0, never -0.0. Each difference is -0.0 - -0.0,
    // which is +0.0.
    {"-identity, off-diagonals -0.0",
     {{-1, -0.0f, -0.0f}, {-0.0f, -1, -0.0f}, {-0.0f, -0.0f, -1}},
     {0.0, kHalfRoot2, kHalfRoot2, kHalfRoot2}},
};

TEST_F(OrientationQueriesTest, ExactCases) {
  for (uint32_t i = 0; i < std::size(kExactCases); ++i) {
    simvr::setSlot(i, device(vr::TrackedDeviceClass_GenericTracker,
                             matrix(kExactCases[i].rotation, 1.0f, 2.0f, 3.0f)));
  }
  for (uint32_t i = 0; i < std::size(kExactCases); ++i) {
    SCOPED_TRACE(kExactCases[i].name);
    expectQuaternion(query(static_cast<int32_t>(i)), kExactCases[i].expected);
  }
}

// A device that turns between the four calls: each component comes from the
// pose of its own moment, so together they need not form a unit quaternion.
TEST_F(OrientationQueriesTest, ComponentsOfAMovingDeviceComeFromTheirOwnSnapshots) {
  static const float kTurns[4][3][3] = {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},    // W = 0.5
                                        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   // X = kHalfRoot2
                                        {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},   // Y = kHalfRoot2
                                        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};  // Z = kHalfRoot2
  simvr::setSlot(6, device(vr::TrackedDeviceClass_GenericTracker, at(0, 0, 0)));
  int call = 0;
  simvr::setAnimator([&call](double) { simvr::setPose(6, matrix(kTurns[call++ % 4], 0, 0, 0)); });
  const Quaternion q = query(6);
  simvr::setAnimator({});
  EXPECT_EQ(call, 4);
  expectQuaternion(q, {0.5, kHalfRoot2, kHalfRoot2, kHalfRoot2});
}

// --- Seeded comparison with a reference written apart from the library ----

// The computation step by step, one rounding per statement: radicand left to right,
// clamp, square root, halving, widening, then the sign bit of the difference.
double referenceMagnitude(float radicand) {
  if (!(radicand > 0.0f)) radicand = 0.0f;
  float half = std::sqrt(radicand);
  half = half * 0.5f;
  return static_cast<double>(half);
}

double withSignBitOf(double magnitude, float difference) {
  uint32_t differenceBits;
  std::memcpy(&differenceBits, &difference, sizeof differenceBits);
  const uint64_t sign = uint64_t{differenceBits >> 31} << 63;
  const uint64_t bits = (bitsOf(magnitude) & ~(uint64_t{1} << 63)) | sign;
  double result;
  std::memcpy(&result, &bits, sizeof result);
  return result;
}

Quaternion reference(const vr::HmdMatrix34_t &pose) {
  const float(&m)[3][4] = pose.m;
  float w = m[0][0] + 1.0f;
  w = w + m[1][1];
  w = w + m[2][2];
  float x = m[0][0] + 1.0f;
  x = x - m[1][1];
  x = x - m[2][2];
  float y = 1.0f - m[0][0];
  y = y + m[1][1];
  y = y - m[2][2];
  float z = 1.0f - m[0][0];
  z = z - m[1][1];
  z = z + m[2][2];
  return {referenceMagnitude(w), withSignBitOf(referenceMagnitude(x), m[2][1] - m[1][2]),
          withSignBitOf(referenceMagnitude(y), m[0][2] - m[2][0]),
          withSignBitOf(referenceMagnitude(z), m[1][0] - m[0][1])};
}

float floatFromBits(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Matrices that stress every step: rotations with a few ulps of noise, turns
// by nearly 180 degrees, and elements replaced by +-0, NaN, +-inf, denormals
// or arbitrary bit patterns. Only mt19937's raw output is used, so the
// sequence is the same with every standard library.
class MatrixSource {
 public:
  explicit MatrixSource(uint32_t seed) : random_(seed) {}

  vr::HmdMatrix34_t next() {
    vr::HmdMatrix34_t pose = noisyRotation(random_() % 3 == 0);
    const uint32_t kind = random_() % 8;
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        float &element = pose.m[r][c];
        if (kind == 0) element = floatFromBits(random_());
        if (kind == 1) element = floatFromBits(random_() & 0x807fffffu);  // denormal or 0
        if (kind >= 2 && random_() % 6 == 0) element = special();
      }
      pose.m[r][3] = static_cast<float>(r);
    }
    return pose;
  }

 private:
  double uniform() { return random_() / 4294967296.0 * 2.0 - 1.0; }  // [-1, 1)

  vr::HmdMatrix34_t noisyRotation(bool nearHalfTurn) {
    double w = nearHalfTurn ? uniform() * 1e-4 * (random_() % 2) : uniform();
    double x = uniform(), y = uniform(), z = uniform();
    const double norm = std::sqrt(w * w + x * x + y * y + z * z);
    if (norm == 0.0) return at(0, 0, 0);
    w /= norm, x /= norm, y /= norm, z /= norm;
    const double rotation[3][3] = {
        {1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
        {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
        {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
    vr::HmdMatrix34_t pose{};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        float element = static_cast<float>(rotation[r][c]);
        for (uint32_t ulps = random_() % 4; ulps > 0; --ulps) {
          element = std::nextafter(element, random_() % 2 ? kInf : -kInf);
        }
        pose.m[r][c] = element;
      }
    }
    return pose;
  }

  float special() {
    static const float kSpecials[] = {0.0f,    -0.0f,        kNaN,          -kNaN,   kInf,
                                      -kInf,   FLT_TRUE_MIN, -FLT_TRUE_MIN, 1.0f,    -1.0f,
                                      FLT_MAX, -FLT_MAX,     FLT_MIN / 4,   -FLT_MIN};
    return kSpecials[random_() % std::size(kSpecials)];
  }

  std::mt19937 random_;
};

std::string describe(const vr::HmdMatrix34_t &pose) {
  std::ostringstream out;
  out << std::hex;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      uint32_t bits;
      std::memcpy(&bits, &pose.m[r][c], sizeof bits);
      out << " m" << r << c << "=0x" << bits;
    }
  }
  return out.str();
}

TEST_F(OrientationQueriesTest, AgreesBitForBitWithAStepByStepReferenceOnSeededMatrices) {
  simvr::setCallLogging(false);
  MatrixSource source(20240611u);
  int mismatches = 0, negativeZeros = 0, infinities = 0, zeroW = 0;
  for (int batch = 0; batch < 64 && mismatches < 5; ++batch) {
    vr::HmdMatrix34_t poses[simvr::kDeviceCount];
    for (uint32_t i = 0; i < simvr::kDeviceCount; ++i) {
      poses[i] = source.next();
      simvr::setSlot(i, device(vr::TrackedDeviceClass_GenericTracker, poses[i], i % 2 == 0));
    }
    for (uint32_t i = 0; i < simvr::kDeviceCount && mismatches < 5; ++i) {
      const Quaternion got = query(static_cast<int32_t>(i));
      const Quaternion want = reference(poses[i]);
      const double gotParts[] = {got.w, got.x, got.y, got.z};
      const double wantParts[] = {want.w, want.x, want.y, want.z};
      for (int k = 0; k < 4; ++k) {
        if (bitsOf(gotParts[k]) != bitsOf(wantParts[k])) {
          ++mismatches;
          ADD_FAILURE() << "component "
                        << "wxyz"[k] << " of" << describe(poses[i]) << ": got "
                        << describe(gotParts[k]) << ", want " << describe(wantParts[k]);
        }
        EXPECT_FALSE(std::isnan(gotParts[k]));
        negativeZeros += bitsOf(gotParts[k]) == bitsOf(-0.0);
        infinities += std::isinf(gotParts[k]);
      }
      EXPECT_FALSE(std::signbit(got.w)) << describe(poses[i]);
      zeroW += bitsOf(got.w) == 0;
    }
  }
  // The draw reaches the corners it is meant to reach.
  EXPECT_GT(negativeZeros, 100);
  EXPECT_GT(infinities, 100);
  EXPECT_GT(zeroW, 100);
}

}  // namespace
}  // namespace halvex_test
