// Eight host threads on one connection, calling every query that may overlap
// another (all but InitOpenVRConnection and GetTrackedObjectPose) against a
// static scripted room. The tsan stage runs this under ThreadSanitizer; in
// every stage each answer must be exactly what the script says, and each
// queued trigger press must come out exactly once across all threads.
#include <test_support/simulated_runtime_test.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace halvex_test {
namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 100;
constexpr int kPresses = 90;
constexpr int kDecoys = 30;  // events that must yield zeros
static_assert(kThreads * kRounds > kPresses + kDecoys, "the threads drain the queue");

constexpr double kHalfRoot2 = 0.707106769084930419921875;  // sqrtf(2.0f) * 0.5f, widened

// What every query about one index must answer in the scene below.
struct SlotAnswer {
  int32_t index;
  double x, y, z;
  double w, qx, qy, qz;
};

const SlotAnswer kSlotAnswers[] = {
    {0, 0.25, 1.625, -0.5, 1.0, 0.0, 0.0, 0.0},                // headset, identity
    {1, -0.25, 1.0, 0.125, kHalfRoot2, 0.0, 0.0, kHalfRoot2},  // left, 90 degrees about z
    {2, 0.375, 1.0, 0.125, 1.0, 0.0, 0.0, 0.0},                // right
    {3, 1.0, 1.0, 2.0, 1.0, 0.0, 0.0, 0.0},                    // tracker
    {4, 2.0, 2.5, 2.0, 1.0, 0.0, 0.0, 0.0},                    // base station, highest of all
    {5, 1.5, 0.25, 0.0, 1.0, 0.0, 0.0, 0.0},                   // tracker, pose not valid
    {9, -1.0, 1.75, -2.0, 1.0, 0.0, 0.0, 0.0},                 // tracker, highest tracker
    {63, 0.0, 0.5, 3.0, 1.0, 0.0, 0.0, 0.0},                   // tracker
    {10, 0.0, 0.0, 0.0, 0.5, 0.5, 0.5, 0.5},                   // empty slot
    {-1, 0.0, 0.0, 0.0, 0.5, 0.5, 0.5, 0.5},
    {64, 0.0, 0.0, 0.0, 0.5, 0.5, 0.5, 0.5},
    {INT_MIN, 0.0, 0.0, 0.0, 0.5, 0.5, 0.5, 0.5},
    {INT_MAX, 0.0, 0.0, 0.0, 0.5, 0.5, 0.5, 0.5},
};

// The n-th valid tracker (3, 9, 63; 5 has no valid pose), 0 when there is none.
struct TrackerAnswer {
  int32_t n;
  uint32_t index;
};
const TrackerAnswer kTrackerAnswers[] = {{-1, 0}, {0, 3}, {1, 9}, {2, 63}, {3, 0}, {INT_MAX, 0}};

constexpr uint32_t kLeft = 1, kRight = 2, kTrackerCount = 3, kHighestTracker = 9;

void scriptRoom() {
  const float quarterTurnZ[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
  simvr::setSlot(0, device(vr::TrackedDeviceClass_HMD, at(0.25f, 1.625f, -0.5f)));
  simvr::setSlot(
      1, device(vr::TrackedDeviceClass_Controller, matrix(quarterTurnZ, -0.25f, 1.0f, 0.125f)));
  simvr::setSlot(2, device(vr::TrackedDeviceClass_Controller, at(0.375f, 1.0f, 0.125f)));
  simvr::setSlot(3, device(vr::TrackedDeviceClass_GenericTracker, at(1.0f, 1.0f, 2.0f)));
  simvr::setSlot(4, device(vr::TrackedDeviceClass_TrackingReference, at(2.0f, 2.5f, 2.0f)));
  simvr::setSlot(5, device(vr::TrackedDeviceClass_GenericTracker, at(1.5f, 0.25f, 0.0f), false));
  simvr::setSlot(9, device(vr::TrackedDeviceClass_GenericTracker, at(-1.0f, 1.75f, -2.0f)));
  simvr::setSlot(63, device(vr::TrackedDeviceClass_GenericTracker, at(0.0f, 0.5f, 3.0f)));
  simvr::setRole(vr::TrackedControllerRole_LeftHand, kLeft);
  simvr::setRole(vr::TrackedControllerRole_RightHand, kRight);
}

// Press p comes from a controller at (p + 1, 0.5, -p): its x names it.
vr::HmdMatrix34_t pressPosition(int p) {
  return at(static_cast<float>(p + 1), 0.5f, -static_cast<float>(p));
}

// Presses interleaved with events that must read as no press.
void queueEvents() {
  const vr::VREvent_t decoys[] = {
      buttonEvent(vr::VREvent_ButtonPress, 1, vr::k_EButton_Grip),
      buttonEvent(vr::VREvent_ButtonUnpress, 2, vr::k_EButton_SteamVR_Trigger),
      buttonEvent(vr::VREvent_ButtonPress, 64, vr::k_EButton_SteamVR_Trigger),
      buttonEvent(vr::VREvent_ButtonPress, vr::k_unTrackedDeviceIndexInvalid,
                  vr::k_EButton_SteamVR_Trigger),
  };
  vr::TrackedDevicePose_t pose{};
  int decoy = 0;
  for (int p = 0; p < kPresses; ++p) {
    pose.mDeviceToAbsoluteTracking = pressPosition(p);
    pose.bPoseIsValid = true;
    simvr::pushEvent(buttonEvent(vr::VREvent_ButtonPress, 1 + p % 2, vr::k_EButton_SteamVR_Trigger),
                     pose);
    if (p % 3 == 0 && decoy < kDecoys) {
      pose.mDeviceToAbsoluteTracking = at(9.0f, 9.0f, 9.0f);
      simvr::pushEvent(decoys[decoy++ % 4], pose);
    }
  }
  while (decoy < kDecoys) simvr::pushEvent(decoys[decoy++ % 4], pose);
}

bool isQueuedPress(const double *press) {
  if (!(press[0] >= 1.0 && press[0] <= kPresses)) return false;
  const vr::HmdMatrix34_t want = pressPosition(static_cast<int>(press[0]) - 1);
  return press[0] == want.m[0][3] && press[1] == want.m[1][3] && press[2] == want.m[2][3];
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Mismatches from all threads; the first few are kept for the message.
class Faults {
 public:
  void add(int thread, int round, const std::string &what) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (++count_ <= 10) {
      std::ostringstream line;
      line << "thread " << thread << " round " << round << ": " << what << "\n";
      text_ += line.str();
    }
  }
  int count() const { return count_; }
  const std::string &text() const { return text_; }

 private:
  std::mutex mutex_;
  int count_ = 0;
  std::string text_;
};

// "Query(argument) = got, want want"; no argument for the queries without one.
std::string describe(const char *query, std::optional<long long> argument, double got,
                     double want) {
  std::ostringstream text;
  text.precision(17);
  text << query << "(";
  if (argument) text << *argument;
  text << ") = " << got << ", want " << want;
  return text.str();
}

class ConcurrencyTest : public SimulatedRuntimeTest {
 protected:
  void SetUp() override {
    SimulatedRuntimeTest::SetUp();
    scriptRoom();
    queueEvents();
    connect();
    simvr::clearCalls();
  }

  // One round of every overlapping query; press x values go to `presses`.
  void round(int thread, int r, std::vector<double> &presses) {
    const HalvexApi &api = halvex();
    const SlotAnswer &slot = kSlotAnswers[(thread + r) % std::size(kSlotAnswers)];
    const struct {
      const char *name;
      double (*query)(int32_t);
      double want;
    } components[] = {
        {"X", api.GetTrackedObjectXPosition, slot.x},
        {"Y", api.GetTrackedObjectYPosition, slot.y},
        {"Z", api.GetTrackedObjectZPosition, slot.z},
        {"QuaternionW", api.GetTrackedObjectQuaternionW, slot.w},
        {"QuaternionX", api.GetTrackedObjectQuaternionX, slot.qx},
        {"QuaternionY", api.GetTrackedObjectQuaternionY, slot.qy},
        {"QuaternionZ", api.GetTrackedObjectQuaternionZ, slot.qz},
    };
    for (const auto &component : components) {
      const double got = component.query(slot.index);
      if (!sameBits(got, component.want)) {
        faults_.add(thread, r, describe(component.name, slot.index, got, component.want));
      }
    }

    const auto expectIndex = [&](const char *query, std::optional<long long> argument, uint32_t got,
                                 uint32_t want) {
      if (got != want) faults_.add(thread, r, describe(query, argument, got, want));
    };
    expectIndex("GetLeftControllerIndex", std::nullopt, api.GetLeftControllerIndex(), kLeft);
    expectIndex("GetRightControllerIndex", std::nullopt, api.GetRightControllerIndex(), kRight);
    expectIndex("GetNumberOfGenericTrackers", std::nullopt, api.GetNumberOfGenericTrackers(),
                kTrackerCount);
    const TrackerAnswer &tracker = kTrackerAnswers[(thread + r) % std::size(kTrackerAnswers)];
    expectIndex("GetGenericTrackerIndex", tracker.n, api.GetGenericTrackerIndex(tracker.n),
                tracker.index);
    expectIndex("GetCurrentHighestGenericTrackerIndex", std::nullopt,
                api.GetCurrentHighestGenericTrackerIndex(), kHighestTracker);

    double *press = api.GetControllerPositionAtTriggerPress();
    const bool none = press[0] == 0.0 && press[1] == 0.0 && press[2] == 0.0;
    if (!none) {
      if (!isQueuedPress(press)) {
        std::ostringstream text;
        text << "GetControllerPositionAtTriggerPress() = (" << press[0] << ", " << press[1] << ", "
             << press[2] << "), no queued press";
        faults_.add(thread, r, text.str());
      }
      presses.push_back(press[0]);
    }
    std::free(press);
  }

  Faults faults_;
};

TEST_F(ConcurrencyTest, EightThreadsGetTheScriptedAnswers) {
  std::atomic<int> ready{0};
  std::vector<std::vector<double>> presses(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // All start together, so the calls overlap from the first round.
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      for (int r = 0; r < kRounds; ++r) round(t, r, presses[t]);
    });
  }
  for (std::thread &thread : threads) thread.join();

  EXPECT_EQ(faults_.count(), 0) << faults_.text();

  std::vector<double> all;
  for (const auto &some : presses) all.insert(all.end(), some.begin(), some.end());
  std::sort(all.begin(), all.end());
  std::vector<double> queued;
  for (int p = 0; p < kPresses; ++p) queued.push_back(p + 1.0);
  EXPECT_EQ(all, queued) << "every press exactly once";
  EXPECT_EQ(simvr::pendingEvents(), 0u);

  // One poll per capture call, each on the one connection.
  EXPECT_EQ(callsOf(simvr::Method::PollNextEventWithPose).size(),
            static_cast<size_t>(kThreads * kRounds));
  for (const simvr::Call &call : simvr::calls()) ASSERT_EQ(call.connection, 1u);
}

// With no connection every query finds no interface; overlapping calls must
// still only read the shared interface cache.
using ConcurrencyWithoutConnectionTest = SimulatedRuntimeTest;

TEST_F(ConcurrencyWithoutConnectionTest, EightThreadsGetTheEmptyAnswers) {
  scriptRoom();
  queueEvents();
  const HalvexApi &api = halvex();
  std::atomic<int> ready{0};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      for (int r = 0; r < kRounds; ++r) {
        const int32_t index = (t + r) % 64;
        double *press = api.GetControllerPositionAtTriggerPress();
        const bool empty = api.GetTrackedObjectYPosition(index) == 0.0 &&
                           api.GetTrackedObjectQuaternionW(index) == 0.5 &&
                           api.GetLeftControllerIndex() == vr::k_unTrackedDeviceIndexInvalid &&
                           api.GetNumberOfGenericTrackers() == 0 &&
                           api.GetGenericTrackerIndex(0) == 0 &&
                           api.GetCurrentHighestGenericTrackerIndex() == 0 && press[0] == 0.0 &&
                           press[1] == 0.0 && press[2] == 0.0;
        std::free(press);
        if (!empty) wrong.fetch_add(1);
      }
    });
  }
  for (std::thread &thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_TRUE(simvr::calls().empty());
  EXPECT_EQ(simvr::pendingEvents(), static_cast<size_t>(kPresses + kDecoys));
}

}  // namespace
}  // namespace halvex_test
