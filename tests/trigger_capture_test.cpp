// Trigger-press capture: one poll per call, what is accepted, the arrays the
// host owns and frees with free(). Its answer without a system interface is a
// row of reading_exports_test.cpp.
#include <test_support/event_layout.h>
#include <test_support/simulated_runtime_test.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

namespace halvex_test {
namespace {

struct Free {
  void operator()(double *p) const { std::free(p); }
};
// Each array is the host's: it releases it with free(), as a host of the library does.
using Position = std::unique_ptr<double, Free>;

class TriggerCaptureTest : public SimulatedRuntimeTest {
 protected:
  void SetUp() override {
    SimulatedRuntimeTest::SetUp();
    connect();
  }

  Position capture() {
    Position p(halvex().GetControllerPositionAtTriggerPress());
    EXPECT_NE(p.get(), nullptr);
    return p;
  }

  static void expectAt(const Position &p, double x, double y, double z) {
    ASSERT_NE(p.get(), nullptr);
    EXPECT_EQ(p.get()[0], x);
    EXPECT_EQ(p.get()[1], y);
    EXPECT_EQ(p.get()[2], z);
  }
};

TEST_F(TriggerCaptureTest, EmptyQueueGivesZeros) {
  expectAt(capture(), 0.0, 0.0, 0.0);
  EXPECT_EQ(simvr::pendingEvents(), 0u);
  EXPECT_EQ(callsOf(simvr::Method::PollNextEventWithPose).size(), 1u);
}

TEST_F(TriggerCaptureTest, OtherEventThenTriggerPressFromDevice3) {
  simvr::pushEvent(buttonEvent(vr::VREvent_ButtonUnpress, 3, vr::k_EButton_SteamVR_Trigger),
                   poseAt(4.0f, 5.0f, 6.0f));
  simvr::pushEvent(triggerPress(3), poseAt(0.1f, 1.2f, -0.5f));

  expectAt(capture(), 0.0, 0.0, 0.0);
  EXPECT_EQ(simvr::pendingEvents(), 1u);
  expectAt(capture(), 0.100000001490116119384765625, 1.2000000476837158203125, -0.5);
  EXPECT_EQ(simvr::pendingEvents(), 0u);
  expectAt(capture(), 0.0, 0.0, 0.0);
}

TEST_F(TriggerCaptureTest, PressBehindOthersComesOneEventPerCall) {
  for (int i = 0; i < 3; ++i)
    simvr::pushEvent(buttonEvent(vr::VREvent_None, 2, 0), poseAt(1, 1, 1));
  simvr::pushEvent(triggerPress(2), poseAt(1.5f, 2.5f, 3.5f));
  for (size_t left = 3; left > 0; --left) {
    expectAt(capture(), 0.0, 0.0, 0.0);
    EXPECT_EQ(simvr::pendingEvents(), left);
  }
  expectAt(capture(), 1.5, 2.5, 3.5);
  EXPECT_EQ(callsOf(simvr::Method::PollNextEventWithPose).size(), 4u);
}

TEST_F(TriggerCaptureTest, PollsOnceWithTheStandingOriginAndTheEventSize) {
  simvr::pushEvent(triggerPress(1), poseAt(1.0f, 2.0f, 3.0f));
  capture();

  // The whole runtime conversation: one poll, no snapshot.
  const auto all = simvr::calls();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].method, simvr::Method::PollNextEventWithPose);
  EXPECT_EQ(all[0].origin, vr::TrackingUniverseStanding);
  EXPECT_EQ(all[0].eventSize, sizeof(vr::VREvent_t));
  EXPECT_EQ(all[0].eventSize, kEventRecordSize);
  EXPECT_EQ(all[0].connection, 1u);
}

TEST_F(TriggerCaptureTest, PollReachesTheCurrentConnection) {
  connect();
  simvr::pushEvent(triggerPress(1), poseAt(1.0f, 2.0f, 3.0f));
  expectAt(capture(), 1.0, 2.0, 3.0);
  const auto polls = callsOf(simvr::Method::PollNextEventWithPose);
  ASSERT_EQ(polls.size(), 1u);
  EXPECT_EQ(polls[0].connection, 2u);
}

// One polled event and whether its position comes back.
struct Polled {
  const char *name;
  uint32_t type;
  uint32_t deviceIndex;
  uint32_t button;
  bool poseIsValid;
  bool accepted;
};

void PrintTo(const Polled &polled, std::ostream *os) { *os << polled.name; }

class PolledEventTest : public TriggerCaptureTest, public ::testing::WithParamInterface<Polled> {};

TEST_P(PolledEventTest, PositionOnlyForATriggerPressBelow64) {
  const Polled &p = GetParam();
  simvr::pushEvent(buttonEvent(p.type, p.deviceIndex, p.button),
                   poseAt(0.1f, 1.2f, -0.5f, p.poseIsValid));
  const Position position = capture();
  if (p.accepted) {
    expectAt(position, 0.100000001490116119384765625, 1.2000000476837158203125, -0.5);
  } else {
    expectAt(position, 0.0, 0.0, 0.0);
  }
  EXPECT_EQ(simvr::pendingEvents(), 0u) << "the event is taken either way";
}

constexpr uint32_t kPress = vr::VREvent_ButtonPress;
constexpr uint32_t kTrigger = vr::k_EButton_SteamVR_Trigger;

INSTANTIATE_TEST_SUITE_P(
    Events, PolledEventTest,
    ::testing::Values(Polled{"TriggerFromDevice0", kPress, 0, kTrigger, true, true},
                      Polled{"TriggerFromDevice3", kPress, 3, kTrigger, true, true},
                      Polled{"TriggerFromDevice63", kPress, 63, kTrigger, true, true},
                      Polled{"TriggerWithInvalidPose", kPress, 5, kTrigger, false, true},
                      Polled{"TriggerFromDevice64", kPress, 64, kTrigger, true, false},
                      Polled{"TriggerFromInvalidIndex", kPress, vr::k_unTrackedDeviceIndexInvalid,
                             kTrigger, true, false},
                      Polled{"TriggerFromDevice1000", kPress, 1000, kTrigger, true, false},
                      Polled{"GripPress", kPress, 3, vr::k_EButton_Grip, true, false},
                      Polled{"TouchpadPress", kPress, 3, vr::k_EButton_SteamVR_Touchpad, true,
                             false},
                      Polled{"SystemPress", kPress, 3, vr::k_EButton_System, true, false},
                      Polled{"APress", kPress, 3, vr::k_EButton_A, true, false},
                      Polled{"TriggerUnpress", vr::VREvent_ButtonUnpress, 3, kTrigger, true, false},
                      Polled{"TriggerTouch", vr::VREvent_ButtonTouch, 3, kTrigger, true, false},
                      Polled{"NoneEvent", vr::VREvent_None, 3, kTrigger, true, false}),
    [](const ::testing::TestParamInfo<Polled> &info) { return info.param.name; });

TEST_F(TriggerCaptureTest, EveryCallGivesItsOwnArray) {
  simvr::pushEvent(triggerPress(2), poseAt(1.0f, 2.0f, 3.0f));
  simvr::pushEvent(triggerPress(4), poseAt(-7.0f, 8.0f, 9.0f));

  const Position first = capture();
  const Position second = capture();
  const Position third = capture();  // empty queue: zeros, still a new array
  EXPECT_NE(first.get(), second.get());
  EXPECT_NE(second.get(), third.get());
  EXPECT_NE(first.get(), third.get());
  expectAt(first, 1.0, 2.0, 3.0);
  expectAt(second, -7.0, 8.0, 9.0);
  expectAt(third, 0.0, 0.0, 0.0);
}

}  // namespace
}  // namespace halvex_test
