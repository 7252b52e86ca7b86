// The connection status and its transitions, through the real loader.
#include <test_support/simulated_runtime_test.h>

namespace halvex_test {
namespace {

using ConnectionTest = SimulatedRuntimeTest;

TEST_F(ConnectionTest, FreshLibraryIsNotConnectedAndTouchesNoRuntime) {
  EXPECT_FALSE(halvex().IsOpenVRConnected());
  EXPECT_EQ(simvr::counters().init, 0u);
  EXPECT_TRUE(simvr::calls().empty());
}

TEST_F(ConnectionTest, SuccessConnectsAsBackgroundApplication) {
  EXPECT_EQ(halvex().InitOpenVRConnection(), vr::VRInitError_None);
  EXPECT_TRUE(halvex().IsOpenVRConnected());

  const auto inits = simvr::inits();
  ASSERT_EQ(inits.size(), 1u);
  EXPECT_EQ(inits[0].applicationType, vr::VRApplication_Background);
  EXPECT_FALSE(inits[0].hasStartupInfo);
  EXPECT_EQ(simvr::currentConnection(), 1u);
  EXPECT_EQ(simvr::counters().cleanup, 0u);
}

TEST_F(ConnectionTest, RefusalIsPassedOnUnchanged) {
  for (vr::EVRInitError error :
       {vr::VRInitError_Unknown, vr::VRInitError_Init_HmdNotFound,
        vr::VRInitError_Init_NoServerForBackgroundApp, static_cast<vr::EVRInitError>(4242)}) {
    SCOPED_TRACE(error);
    simvr::setInitError(error);
    EXPECT_EQ(halvex().InitOpenVRConnection(), error);
    EXPECT_FALSE(halvex().IsOpenVRConnected());
    EXPECT_EQ(simvr::currentConnection(), 0u);
  }
}

TEST_F(ConnectionTest, MissingSystemInterfaceIs105AndEndsTheConnection) {
  simvr::setOffersSystemInterface(false);
  EXPECT_EQ(halvex().InitOpenVRConnection(), vr::VRInitError_Init_InterfaceNotFound);
  EXPECT_FALSE(halvex().IsOpenVRConnected());
  EXPECT_EQ(simvr::counters().init, 1u);
  EXPECT_EQ(simvr::counters().cleanup, 1u);
  EXPECT_EQ(simvr::currentConnection(), 0u);
}

TEST_F(ConnectionTest, NoRuntimeOnFreshLibraryAttemptsNothing) {
  removeRuntime();
  EXPECT_EQ(halvex().InitOpenVRConnection(), vr::VRInitError_Init_InstallationNotFound);
  EXPECT_FALSE(halvex().IsOpenVRConnected());
  EXPECT_EQ(simvr::counters().init, 0u);
}

// One step of a connection history and what the library answers after it.
// Absent: the host has ended the loader's connection, if there was one, and
// no runtime is installed; while the loader holds a connection it reports a
// runtime installed, whatever the disk holds.
enum class Runtime { Accepts, Refuses, LacksInterface, Absent };

struct Step {
  Runtime runtime;
  int32_t result;
  bool connected;
};

struct History {
  const char *name;
  std::vector<Step> steps;
};

void PrintTo(const History &history, std::ostream *os) { *os << history.name; }

class ConnectionHistoryTest : public SimulatedRuntimeTest,
                              public ::testing::WithParamInterface<History> {};

TEST_P(ConnectionHistoryTest, StatusFollowsTheLastAttempt) {
  for (size_t i = 0; i < GetParam().steps.size(); ++i) {
    const Step &step = GetParam().steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    simvr::setInitError(step.runtime == Runtime::Refuses ? vr::VRInitError_Init_HmdNotFound
                                                         : vr::VRInitError_None);
    simvr::setOffersSystemInterface(step.runtime != Runtime::LacksInterface);
    if (step.runtime == Runtime::Absent) {
      vr::VR_ShutdownInternal();  // the host's own call into the library's loader
      removeRuntime();
    }
    const auto initsBefore = simvr::counters().init;
    EXPECT_EQ(halvex().InitOpenVRConnection(), step.result);
    EXPECT_EQ(halvex().IsOpenVRConnected(), step.connected);
    // Without a runtime nothing is attempted; otherwise exactly one attempt.
    EXPECT_EQ(simvr::counters().init - initsBefore, step.runtime == Runtime::Absent ? 0u : 1u);
  }
}

constexpr int32_t kOk = vr::VRInitError_None;
constexpr int32_t kRefused = vr::VRInitError_Init_HmdNotFound;
constexpr int32_t kNoInterface = vr::VRInitError_Init_InterfaceNotFound;
constexpr int32_t kNotInstalled = vr::VRInitError_Init_InstallationNotFound;

INSTANTIATE_TEST_SUITE_P(
    Transitions, ConnectionHistoryTest,
    ::testing::Values(
        History{"FailureThenSuccess",
                {{Runtime::Refuses, kRefused, false}, {Runtime::Accepts, kOk, true}}},
        History{"SuccessThenFailure",
                {{Runtime::Accepts, kOk, true}, {Runtime::Refuses, kRefused, false}}},
        History{"SuccessThenMissingInterface",
                {{Runtime::Accepts, kOk, true}, {Runtime::LacksInterface, kNoInterface, false}}},
        History{"MissingInterfaceThenSuccess",
                {{Runtime::LacksInterface, kNoInterface, false}, {Runtime::Accepts, kOk, true}}},
        History{"TwoSuccesses", {{Runtime::Accepts, kOk, true}, {Runtime::Accepts, kOk, true}}},
        History{"FailureThenNoRuntimeKeepsFailure",
                {{Runtime::Refuses, kRefused, false}, {Runtime::Absent, kNotInstalled, false}}},
        History{"SuccessThenNoRuntimeKeepsSuccess",
                {{Runtime::Accepts, kOk, true}, {Runtime::Absent, kNotInstalled, true}}}),
    [](const ::testing::TestParamInfo<History> &info) { return info.param.name; });

TEST_F(ConnectionTest, SecondSuccessReachesTheNewConnectionWithoutEndingTheFirst) {
  connect();
  halvex().GetTrackedObjectXPosition(0);
  connect();
  halvex().GetTrackedObjectXPosition(0);

  EXPECT_EQ(simvr::counters().cleanup, 0u);
  const auto poses = callsOf(simvr::Method::GetDeviceToAbsoluteTrackingPose);
  ASSERT_EQ(poses.size(), 2u);
  EXPECT_EQ(poses[0].connection, 1u);
  EXPECT_EQ(poses[1].connection, 2u);
}

TEST_F(ConnectionTest, StaysConnectedWhenTheRuntimeGoesAway) {
  connect();
  simvr::reset();  // the runtime forgets the connection
  EXPECT_TRUE(halvex().IsOpenVRConnected());
  EXPECT_EQ(halvex().GetTrackedObjectYPosition(0), 0.0);
}

TEST_F(ConnectionTest, ReloadedLibraryStartsUnconnectedAgain) {
  connect();
  reloadLibrary();
  EXPECT_FALSE(halvex().IsOpenVRConnected());
}

}  // namespace
}  // namespace halvex_test
