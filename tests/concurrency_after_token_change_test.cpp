// After the loader's connection token changed under the library, eight host
// threads query at once and every one of them finds the library's cached
// system interface out of date: after a refused reconnect, and after the host
// itself shut the loader down or connected it again. The tsan stage runs
// this under ThreadSanitizer; in every stage each answer must be right.
#include <test_support/simulated_runtime_test.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace halvex_test {
namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 200;
constexpr int32_t kTracker = 5;

enum class TokenChange { RefusedReconnect, HostShutdown, HostReconnect };

class ConcurrencyAfterTokenChangeTest : public SimulatedRuntimeTest,
                                        public ::testing::WithParamInterface<TokenChange> {
 protected:
  void SetUp() override {
    SimulatedRuntimeTest::SetUp();
    simvr::setSlot(kTracker, device(vr::TrackedDeviceClass_GenericTracker, at(1.0f, 1.5f, 2.0f)));
    simvr::setRole(vr::TrackedControllerRole_LeftHand, kTracker);
    connect();
    // One query, so the library's cache holds the first connection.
    ASSERT_EQ(halvex().GetTrackedObjectYPosition(kTracker), 1.5);
  }

  // Whether every query of one round answers as the runtime now says.
  bool roundIsRight(bool served) const {
    const HalvexApi &api = halvex();
    double *press = api.GetControllerPositionAtTriggerPress();
    const bool noPress = press[0] == 0.0 && press[1] == 0.0 && press[2] == 0.0;
    std::free(press);
    if (!served) {
      return noPress && api.GetTrackedObjectYPosition(kTracker) == 0.0 &&
             api.GetTrackedObjectQuaternionW(kTracker) == 0.5 &&
             api.GetLeftControllerIndex() == vr::k_unTrackedDeviceIndexInvalid &&
             api.GetNumberOfGenericTrackers() == 0 && api.GetGenericTrackerIndex(0) == 0 &&
             api.GetCurrentHighestGenericTrackerIndex() == 0;
    }
    return noPress && api.GetTrackedObjectYPosition(kTracker) == 1.5 &&
           api.GetTrackedObjectQuaternionW(kTracker) == 1.0 &&
           api.GetLeftControllerIndex() == static_cast<uint32_t>(kTracker) &&
           api.GetNumberOfGenericTrackers() == 1 &&
           api.GetGenericTrackerIndex(0) == static_cast<uint32_t>(kTracker) &&
           api.GetCurrentHighestGenericTrackerIndex() == static_cast<uint32_t>(kTracker);
  }
};

TEST_P(ConcurrencyAfterTokenChangeTest, EightThreadsGetTheAnswersOfTheNewState) {
  switch (GetParam()) {
    case TokenChange::RefusedReconnect:
      simvr::setInitError(vr::VRInitError_Init_HmdNotFound);
      ASSERT_EQ(halvex().InitOpenVRConnection(), vr::VRInitError_Init_HmdNotFound);
      break;
    // The host's own calls into the loader, the library's loader.
    case TokenChange::HostShutdown:
      vr::VR_ShutdownInternal();
      break;
    case TokenChange::HostReconnect: {
      vr::VR_ShutdownInternal();
      vr::EVRInitError error = vr::VRInitError_None;
      vr::VR_InitInternal2(&error, vr::VRApplication_Background, nullptr);
      ASSERT_EQ(error, vr::VRInitError_None);
      ASSERT_EQ(simvr::currentConnection(), 2u);
      break;
    }
  }
  // What the loader serves now, as a host asks it: after a refused attempt the
  // real loader has dropped the first connection, the Windows test stand-in
  // keeps it.
  vr::EVRInitError error = vr::VRInitError_None;
  const bool served = vr::VR_GetGenericInterface(vr::IVRSystem_Version, &error) != nullptr;
  const uint32_t serving = simvr::currentConnection();
  simvr::clearCalls();

  std::atomic<int> ready{0};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      // All start together, so the first calls all find the cache out of date.
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      for (int r = 0; r < kRounds; ++r) {
        if (!roundIsRight(served)) wrong.fetch_add(1);
      }
    });
  }
  for (std::thread &thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  for (const simvr::Call &call : simvr::calls()) ASSERT_EQ(call.connection, serving);
  EXPECT_EQ(simvr::calls().empty(), !served);
}

INSTANTIATE_TEST_SUITE_P(States, ConcurrencyAfterTokenChangeTest,
                         ::testing::Values(TokenChange::RefusedReconnect, TokenChange::HostShutdown,
                                           TokenChange::HostReconnect),
                         [](const ::testing::TestParamInfo<TokenChange> &info) {
                           switch (info.param) {
                             case TokenChange::RefusedReconnect:
                               return "RefusedReconnect";
                             case TokenChange::HostShutdown:
                               return "HostShutdown";
                             case TokenChange::HostReconnect:
                               return "HostReconnect";
                           }
                           return "Unknown";
                         });

}  // namespace
}  // namespace halvex_test
