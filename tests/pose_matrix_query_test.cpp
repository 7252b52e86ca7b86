// Pose matrix query: twelve exactly widened elements row-major in the
// library's one buffer, whose address every call returns. The snapshot each
// call takes, indices outside the slots and the answers without a system
// interface are rows of reading_exports_test.cpp, and so is an invalid pose.
#include <test_support/simulated_runtime_test.h>

#include <cfloat>
#include <cstring>
#include <limits>

namespace halvex_test {
namespace {

// Twelve distinct elements, special values among them, so a wrong row,
// column, slot or conversion shows.
vr::HmdMatrix34_t distinctMatrix(float base) {
  const float values[12] = {base + 0.5f,  -0.0f,
                            FLT_TRUE_MIN, base + 3.5f,
                            base - 4.25f, 0.1f,
                            -FLT_MAX,     base + 7.75f,
                            base + 8.0f,  std::numeric_limits<float>::infinity(),
                            base - 10.5f, base + 11.125f};
  vr::HmdMatrix34_t m{};
  std::memcpy(m.m, values, sizeof values);
  return m;
}

class PoseMatrixQueryTest : public SimulatedRuntimeTest {
 protected:
  void SetUp() override {
    SimulatedRuntimeTest::SetUp();
    connect();
  }
};

void expectMatrix(const double *elements, const vr::HmdMatrix34_t &m) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(bitsOf(elements[4 * r + c]), bitsOf(static_cast<double>(m.m[r][c])))
          << "element " << 4 * r + c << " = m[" << r << "][" << c << "]";
    }
  }
}

TEST_F(PoseMatrixQueryTest, WritesTheSlotRowMajor) {
  for (uint32_t i = 0; i < simvr::kDeviceCount; ++i) {
    simvr::setSlot(i, device(vr::TrackedDeviceClass_GenericTracker, distinctMatrix(100.0f * i)));
  }
  for (int32_t i : {0, 9, 63}) {
    SCOPED_TRACE(i);
    expectMatrix(halvex().GetTrackedObjectPose(i), distinctMatrix(100.0f * i));
  }
}

TEST_F(PoseMatrixQueryTest, WidensTheFloatExactly) {
  vr::HmdMatrix34_t m = at(0, 0, 0);
  m.m[1][1] = 0.1f;
  simvr::setSlot(2, device(vr::TrackedDeviceClass_Controller, m));
  EXPECT_EQ(halvex().GetTrackedObjectPose(2)[5], 0.100000001490116119384765625);
}

TEST_F(PoseMatrixQueryTest, EveryCallReturnsTheOneBuffer) {
  simvr::setSlot(1, device(vr::TrackedDeviceClass_Controller, distinctMatrix(1.0f)));
  simvr::setSlot(2, device(vr::TrackedDeviceClass_Controller, distinctMatrix(2.0f)));
  const double *first = halvex().GetTrackedObjectPose(1);
  ASSERT_NE(first, nullptr);
  const double *second = halvex().GetTrackedObjectPose(2);
  EXPECT_EQ(second, first);
  expectMatrix(first, distinctMatrix(2.0f));
}

TEST_F(PoseMatrixQueryTest, PositionColumnMatchesThePositionQueries) {
  simvr::setSlot(5, device(vr::TrackedDeviceClass_GenericTracker, at(0.1f, -1.3f, 2.7e-8f)));
  simvr::clearCalls();
  const double *pose = halvex().GetTrackedObjectPose(5);
  EXPECT_EQ(callsOf(simvr::Method::GetDeviceToAbsoluteTrackingPose).size(), 1u);
  EXPECT_EQ(pose[3], halvex().GetTrackedObjectXPosition(5));
  EXPECT_EQ(pose[7], halvex().GetTrackedObjectYPosition(5));
  EXPECT_EQ(pose[11], halvex().GetTrackedObjectZPosition(5));
  EXPECT_EQ(callsOf(simvr::Method::GetDeviceToAbsoluteTrackingPose).size(), 4u);
}

}  // namespace
}  // namespace halvex_test
