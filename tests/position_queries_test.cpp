// Position queries: column 3 of the asked slot, widened exactly. The snapshot
// each call takes, indices outside the slots and the answers without a system
// interface are rows of reading_exports_test.cpp, and so is an invalid pose.
#include <test_support/simulated_runtime_test.h>

namespace halvex_test {
namespace {

class PositionQueriesTest : public SimulatedRuntimeTest {
 protected:
  void SetUp() override {
    SimulatedRuntimeTest::SetUp();
    connect();
  }
};

// Every element distinct, so a wrong row, column or slot shows.
vr::HmdMatrix34_t distinctMatrix(float base) {
  vr::HmdMatrix34_t m{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) m.m[r][c] = base + static_cast<float>(4 * r + c) * 0.25f;
  }
  return m;
}

TEST_F(PositionQueriesTest, ReadsColumnThreeOfTheAskedSlot) {
  for (uint32_t i = 0; i < simvr::kDeviceCount; ++i) {
    simvr::setSlot(i, device(vr::TrackedDeviceClass_GenericTracker, distinctMatrix(10.0f * i)));
  }
  for (int32_t i : {0, 5, 63}) {
    SCOPED_TRACE(i);
    const vr::HmdMatrix34_t m = distinctMatrix(10.0f * i);
    EXPECT_EQ(halvex().GetTrackedObjectXPosition(i), m.m[0][3]);
    EXPECT_EQ(halvex().GetTrackedObjectYPosition(i), m.m[1][3]);
    EXPECT_EQ(halvex().GetTrackedObjectZPosition(i), m.m[2][3]);
  }
}

TEST_F(PositionQueriesTest, WidensTheFloatExactly) {
  simvr::setSlot(2, device(vr::TrackedDeviceClass_Controller, at(0.1f, 1.2f, -0.5f)));
  EXPECT_EQ(halvex().GetTrackedObjectXPosition(2), 0.100000001490116119384765625);
  EXPECT_EQ(halvex().GetTrackedObjectYPosition(2), 1.2000000476837158203125);
  EXPECT_EQ(halvex().GetTrackedObjectZPosition(2), -0.5);
}

TEST_F(PositionQueriesTest, NothingIsCachedBetweenCalls) {
  simvr::setSlot(1, device(vr::TrackedDeviceClass_GenericTracker, at(1.0f, 1.0f, 1.0f)));
  EXPECT_EQ(halvex().GetTrackedObjectXPosition(1), 1.0);
  simvr::setPose(1, at(2.0f, 1.0f, 1.0f));
  EXPECT_EQ(halvex().GetTrackedObjectXPosition(1), 2.0);
}

}  // namespace
}  // namespace halvex_test
