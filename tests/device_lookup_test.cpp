// Controller roles and the three generic-tracker lookups, through the real
// loader: answers for a range of rooms, then the runtime calls they make.
// Their answers without a system interface are rows of reading_exports_test.cpp.
#include <test_support/simulated_runtime_test.h>

#include <climits>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace halvex_test {
namespace {

constexpr uint32_t kNone = vr::k_unTrackedDeviceIndexInvalid;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

simvr::DeviceState tracker(float y, bool poseIsValid = true) {
  return device(vr::TrackedDeviceClass_GenericTracker, at(0.25f, y, -1.0f), poseIsValid);
}

struct Placed {
  uint32_t index;
  simvr::DeviceState slot;
};

void place(const std::vector<Placed> &room) {
  for (const Placed &placed : room) simvr::setSlot(placed.index, placed.slot);
}

// A room and what every tracker lookup answers in it.
struct Room {
  const char *name;
  std::vector<Placed> devices;
  uint32_t count;
  std::vector<std::pair<int32_t, uint32_t>> nth;  // n and the index it gives
  uint32_t highest;
};

void PrintTo(const Room &room, std::ostream *os) { *os << room.name; }

std::vector<Placed> everySlotATracker() {
  std::vector<Placed> room;
  for (uint32_t i = 0; i < simvr::kDeviceCount; ++i) room.push_back({i, tracker(1.0f + 0.01f * i)});
  return room;
}

class TrackerLookupTest : public SimulatedRuntimeTest, public ::testing::WithParamInterface<Room> {
 protected:
  void SetUp() override {
    SimulatedRuntimeTest::SetUp();
    connect();
  }
};

TEST_P(TrackerLookupTest, AnswersForTheRoom) {
  const Room &room = GetParam();
  place(room.devices);
  EXPECT_EQ(halvex().GetNumberOfGenericTrackers(), room.count);
  for (const auto &[n, index] : room.nth) {
    EXPECT_EQ(halvex().GetGenericTrackerIndex(n), index) << "n = " << n;
  }
  EXPECT_EQ(halvex().GetCurrentHighestGenericTrackerIndex(), room.highest);
}

const simvr::DeviceState kController =
    device(vr::TrackedDeviceClass_Controller, at(0.0f, 5.0f, 0.0f));
const simvr::DeviceState kHmd = device(vr::TrackedDeviceClass_HMD, at(0.0f, 9.0f, 0.0f));
const simvr::DeviceState kBaseStation =
    device(vr::TrackedDeviceClass_TrackingReference, at(0.0f, 7.0f, 0.0f));

INSTANTIATE_TEST_SUITE_P(
    Rooms, TrackerLookupTest,
    ::testing::Values(
        Room{"Empty", {}, 0, {{0, 0}, {1, 0}, {-1, 0}}, 0},
        Room{"OnlyOtherClasses",
             {{0, kHmd}, {1, kController}, {2, kController}, {4, kBaseStation}},
             0,
             {{0, 0}, {1, 0}},
             0},
        Room{"TrackersAt3_5_9",
             {{3, tracker(1.0f)}, {5, tracker(1.5f)}, {9, tracker(1.2f)}},
             3,
             {{0, 3}, {1, 5}, {2, 9}, {3, 0}, {64, 0}, {-1, 0}, {INT_MIN, 0}, {INT_MAX, 0}},
             5},
        // Slot 5 takes no place in the numbering but still competes for highest.
        Room{"TrackersAt3_5_9WithSlot5Invalid",
             {{3, tracker(1.0f)}, {5, tracker(1.5f, false)}, {9, tracker(1.2f)}},
             2,
             {{0, 3}, {1, 9}, {2, 0}, {-1, 0}},
             5},
        // Index 0 is a real answer here, counted and able to win.
        Room{"TrackerAt0", {{0, tracker(2.0f)}, {4, tracker(1.0f)}}, 2, {{0, 0}, {1, 4}}, 0},
        Room{"TrackerAt63", {{10, tracker(0.5f)}, {63, tracker(1.0f)}}, 2, {{1, 63}, {2, 0}}, 63},
        Room{"EverySlotATracker", everySlotATracker(), 64, {{0, 0}, {63, 63}, {64, 0}}, 63},
        // Higher and valid, but not trackers: never counted, never chosen.
        Room{"OtherClassWithValidPoseAt0",
             {{0, kController}, {1, kHmd}, {2, tracker(1.0f)}, {7, kController}, {8, kBaseStation}},
             1,
             {{0, 2}, {1, 0}},
             2},
        Room{"TieGoesToTheLowestIndex",
             {{2, tracker(1.2f)}, {6, tracker(1.2f)}, {9, tracker(0.8f)}},
             3,
             {{0, 2}, {1, 6}, {2, 9}},
             2},
        Room{"AllAtOrBelowZero",
             {{1, tracker(0.0f)}, {4, tracker(-0.5f)}, {6, tracker(-0.0f)}, {8, tracker(-2.0f)}},
             4,
             {{0, 1}, {3, 8}, {4, 0}},
             0},
        Room{"NaNBeforeAndAfterTheBest",
             {{3, tracker(kNaN)},
              {5, tracker(0.5f)},
              {6, tracker(kNaN)},
              {8, tracker(0.7f)},
              {9, tracker(0.6f)}},
             5,
             {{0, 3}, {2, 6}},
             8},
        Room{"OnlyNaN", {{3, tracker(kNaN)}, {7, tracker(kNaN)}}, 2, {{0, 3}, {1, 7}}, 0}),
    [](const ::testing::TestParamInfo<Room> &info) { return info.param.name; });

class DeviceLookupTest : public SimulatedRuntimeTest {
 protected:
  void SetUp() override {
    SimulatedRuntimeTest::SetUp();
    connect();
  }

  static void expectFullSnapshots(size_t expected) {
    const auto poses = callsOf(simvr::Method::GetDeviceToAbsoluteTrackingPose);
    ASSERT_EQ(poses.size(), expected);
    for (const simvr::Call &call : poses) {
      EXPECT_EQ(call.origin, vr::TrackingUniverseStanding);
      EXPECT_EQ(call.predictedSeconds, 0.0f);
      EXPECT_EQ(call.count, 64u);
    }
  }
};

TEST_F(DeviceLookupTest, RoleAnswerIsHandedOnUnchanged) {
  // Slot 4 holds a tracker with no valid pose: no controller, still returned.
  simvr::setSlot(4, tracker(1.0f, false));
  simvr::setSlot(1, kController);
  struct Case {
    uint32_t left, right;
  };
  for (const Case &c : {Case{4, kNone}, Case{kNone, 4}, Case{0, 63}, Case{64, 1000}, Case{1, 1}}) {
    SCOPED_TRACE("left " + std::to_string(c.left) + ", right " + std::to_string(c.right));
    simvr::setRole(vr::TrackedControllerRole_LeftHand, c.left);
    simvr::setRole(vr::TrackedControllerRole_RightHand, c.right);
    simvr::clearCalls();
    EXPECT_EQ(halvex().GetLeftControllerIndex(), c.left);
    EXPECT_EQ(halvex().GetRightControllerIndex(), c.right);

    // One role question each, nothing else asked.
    const auto all = simvr::calls();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].method, simvr::Method::GetTrackedDeviceIndexForControllerRole);
    EXPECT_EQ(all[0].role, vr::TrackedControllerRole_LeftHand);
    EXPECT_EQ(all[1].method, simvr::Method::GetTrackedDeviceIndexForControllerRole);
    EXPECT_EQ(all[1].role, vr::TrackedControllerRole_RightHand);
  }
}

TEST_F(DeviceLookupTest, NoDeviceInTheRoleIsAllOnes) {
  EXPECT_EQ(halvex().GetLeftControllerIndex(), 0xFFFFFFFFu);
  EXPECT_EQ(halvex().GetRightControllerIndex(), 0xFFFFFFFFu);
}

// The calls one lookup makes, as method and device index (class queries).
struct Step {
  simvr::Method method;
  uint32_t deviceIndex;
  bool operator==(const Step &other) const {
    return method == other.method &&
           (method != simvr::Method::GetTrackedDeviceClass || deviceIndex == other.deviceIndex);
  }
};

std::ostream &operator<<(std::ostream &os, const Step &step) {
  switch (step.method) {
    case simvr::Method::GetTrackedDeviceClass:
      return os << "class(" << step.deviceIndex << ")";
    case simvr::Method::GetDeviceToAbsoluteTrackingPose:
      return os << "snapshot";
    default:
      return os << "other";
  }
}

std::vector<Step> loggedSteps() {
  std::vector<Step> steps;
  for (const simvr::Call &call : simvr::calls()) steps.push_back({call.method, call.deviceIndex});
  return steps;
}

const Step kSnapshot{simvr::Method::GetDeviceToAbsoluteTrackingPose, 0};

// A snapshot, then class queries for 0 up to and including `last`.
std::vector<Step> snapshotThenClassesUpTo(uint32_t last) {
  std::vector<Step> steps{kSnapshot};
  for (uint32_t i = 0; i <= last; ++i) steps.push_back({simvr::Method::GetTrackedDeviceClass, i});
  return steps;
}

class TrackerCallOrderTest : public DeviceLookupTest {
 protected:
  void SetUp() override {
    DeviceLookupTest::SetUp();
    place({{3, tracker(1.0f)}, {4, kController}, {5, tracker(1.5f, false)}, {9, tracker(1.2f)}});
    simvr::clearCalls();
  }
};

TEST_F(TrackerCallOrderTest, CountTakesItsSnapshotFirstThenAsksEverySlotOnce) {
  EXPECT_EQ(halvex().GetNumberOfGenericTrackers(), 2u);
  EXPECT_EQ(loggedSteps(), snapshotThenClassesUpTo(63));
  expectFullSnapshots(1);
}

TEST_F(TrackerCallOrderTest, NthLookupStopsAtItsMatch) {
  struct Case {
    int32_t n;
    uint32_t result;
    uint32_t lastAsked;
  };
  for (const Case &c : {Case{0, 3, 3}, Case{1, 9, 9}, Case{2, 0, 63}, Case{-1, 0, 63}}) {
    SCOPED_TRACE("n = " + std::to_string(c.n));
    simvr::clearCalls();
    EXPECT_EQ(halvex().GetGenericTrackerIndex(c.n), c.result);
    EXPECT_EQ(loggedSteps(), snapshotThenClassesUpTo(c.lastAsked));
    expectFullSnapshots(1);
  }
}

TEST_F(TrackerCallOrderTest, HighestTakesOneSnapshotPerCandidateRightAfterItsClass) {
  EXPECT_EQ(halvex().GetCurrentHighestGenericTrackerIndex(), 5u);
  std::vector<Step> expected;
  for (uint32_t i = 0; i < simvr::kDeviceCount; ++i) {
    expected.push_back({simvr::Method::GetTrackedDeviceClass, i});
    if (i == 3 || i == 5 || i == 9) expected.push_back(kSnapshot);
  }
  EXPECT_EQ(loggedSteps(), expected);
  expectFullSnapshots(3);
}

TEST_F(DeviceLookupTest, EveryCallIsServedByTheCurrentConnection) {
  place({{3, tracker(1.0f)}, {5, tracker(1.5f)}, {9, tracker(1.2f)}});
  simvr::setRole(vr::TrackedControllerRole_LeftHand, 1);
  simvr::setRole(vr::TrackedControllerRole_RightHand, 2);
  connect();
  ASSERT_EQ(simvr::currentConnection(), 2u);
  simvr::clearCalls();

  EXPECT_EQ(halvex().GetLeftControllerIndex(), 1u);
  EXPECT_EQ(halvex().GetRightControllerIndex(), 2u);
  EXPECT_EQ(halvex().GetNumberOfGenericTrackers(), 3u);
  EXPECT_EQ(halvex().GetGenericTrackerIndex(1), 5u);
  EXPECT_EQ(halvex().GetCurrentHighestGenericTrackerIndex(), 5u);

  const auto all = simvr::calls();
  ASSERT_EQ(all.size(), 2u + 65u + 7u + 67u);
  for (const simvr::Call &call : all) EXPECT_EQ(call.connection, 2u);
}

}  // namespace
}  // namespace halvex_test
