// What the exports that read the runtime have in common, one table row per
// export: each pose query takes one full snapshot per call, reads an index
// outside the 64 slots as an empty slot and an invalid pose as a valid one;
// without a system interface every reading export answers "nothing there" and
// calls nothing.
#include <test_support/simulated_runtime_test.h>

#include <cfloat>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace halvex_test {
namespace {

constexpr uint32_t kNone = vr::k_unTrackedDeviceIndexInvalid;

// Where an answer's numbers live: returned by value, in the library's one pose
// matrix buffer, or in a fresh array the host frees with free().
enum class Storage { Value, LibraryBuffer, HostArray };

struct Free {
  void operator()(double *p) const { std::free(p); }
};

struct Answer {
  std::vector<double> values;
  double *array = nullptr;  // the buffer or the host's array, if any
  std::unique_ptr<double, Free> owned;
};

Answer valueOf(double value) { return {{value}, nullptr, nullptr}; }

Answer inArray(double *array, size_t count, Storage storage) {
  Answer answer;
  answer.array = array;
  if (storage == Storage::HostArray) answer.owned.reset(array);
  if (array != nullptr) answer.values.assign(array, array + count);
  return answer;
}

// One reading export: how to call it (with a device index, or the n of
// GetGenericTrackerIndex; the others take none) and what it answers when
// there is nothing to read: no system interface, or for a pose query an index
// outside the slots, which reads as an all-zero pose.
struct ReadingExport {
  const char *name;
  Storage storage;
  std::function<Answer(const HalvexApi &, int32_t)> ask;
  std::vector<double> nothingToRead;
  bool isPoseQuery;  // it reads one snapshot of all 64 slots per call
  // A pose query's answer for a device turned +90 degrees about z at (3, 4, 5).
  std::vector<double> quarterTurnAt345{};
};

void PrintTo(const ReadingExport &row, std::ostream *os) { *os << row.name; }

const std::vector<double> kTwelveZeros(12, 0.0);
// Half of the float square root of 2, widened.
constexpr double kHalfRoot2 = 0x1.6a09e6p-1;

const ReadingExport kReadingExports[] = {
    {"GetTrackedObjectXPosition",
     Storage::Value,
     [](const HalvexApi &api, int32_t i) { return valueOf(api.GetTrackedObjectXPosition(i)); },
     {0.0},
     true,
     {3.0}},
    {"GetTrackedObjectYPosition",
     Storage::Value,
     [](const HalvexApi &api, int32_t i) { return valueOf(api.GetTrackedObjectYPosition(i)); },
     {0.0},
     true,
     {4.0}},
    {"GetTrackedObjectZPosition",
     Storage::Value,
     [](const HalvexApi &api, int32_t i) { return valueOf(api.GetTrackedObjectZPosition(i)); },
     {0.0},
     true,
     {5.0}},
    // An all-zero rotation: every radicand is 1, every component 0.5.
    {"GetTrackedObjectQuaternionW",
     Storage::Value,
     [](const HalvexApi &api, int32_t i) { return valueOf(api.GetTrackedObjectQuaternionW(i)); },
     {0.5},
     true,
     {kHalfRoot2}},
    {"GetTrackedObjectQuaternionX",
     Storage::Value,
     [](const HalvexApi &api, int32_t i) { return valueOf(api.GetTrackedObjectQuaternionX(i)); },
     {0.5},
     true,
     {0.0}},
    {"GetTrackedObjectQuaternionY",
     Storage::Value,
     [](const HalvexApi &api, int32_t i) { return valueOf(api.GetTrackedObjectQuaternionY(i)); },
     {0.5},
     true,
     {0.0}},
    {"GetTrackedObjectQuaternionZ",
     Storage::Value,
     [](const HalvexApi &api, int32_t i) { return valueOf(api.GetTrackedObjectQuaternionZ(i)); },
     {0.5},
     true,
     {kHalfRoot2}},
    {"GetTrackedObjectPose",
     Storage::LibraryBuffer,
     [](const HalvexApi &api, int32_t i) {
       return inArray(api.GetTrackedObjectPose(i), 12, Storage::LibraryBuffer);
     },
     kTwelveZeros,
     true,
     {0, -1, 0, 3, 1, 0, 0, 4, 0, 0, 1, 5}},
    {"GetLeftControllerIndex",
     Storage::Value,
     [](const HalvexApi &api, int32_t) { return valueOf(api.GetLeftControllerIndex()); },
     {kNone},
     false},
    {"GetRightControllerIndex",
     Storage::Value,
     [](const HalvexApi &api, int32_t) { return valueOf(api.GetRightControllerIndex()); },
     {kNone},
     false},
    {"GetNumberOfGenericTrackers",
     Storage::Value,
     [](const HalvexApi &api, int32_t) { return valueOf(api.GetNumberOfGenericTrackers()); },
     {0.0},
     false},
    {"GetGenericTrackerIndex",
     Storage::Value,
     [](const HalvexApi &api, int32_t n) { return valueOf(api.GetGenericTrackerIndex(n)); },
     {0.0},
     false},
    {"GetCurrentHighestGenericTrackerIndex",
     Storage::Value,
     [](const HalvexApi &api, int32_t) {
       return valueOf(api.GetCurrentHighestGenericTrackerIndex());
     },
     {0.0},
     false},
    {"GetControllerPositionAtTriggerPress",
     Storage::HostArray,
     [](const HalvexApi &api, int32_t) {
       return inArray(api.GetControllerPositionAtTriggerPress(), 3, Storage::HostArray);
     },
     {0.0, 0.0, 0.0},
     false},
};

std::vector<ReadingExport> poseQueries() {
  std::vector<ReadingExport> rows;
  for (const ReadingExport &row : kReadingExports) {
    if (row.isPoseQuery) rows.push_back(row);
  }
  return rows;
}

std::string rowName(const ::testing::TestParamInfo<ReadingExport> &info) { return info.param.name; }

// Compared by bit pattern: +0.0 is not -0.0.
void expectAnswer(const Answer &answer, const std::vector<double> &expected) {
  ASSERT_EQ(answer.values.size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(bitsOf(answer.values[k]), bitsOf(expected[k]))
        << "element " << k << ": got " << answer.values[k] << ", want " << expected[k];
  }
}

// Every slot a tracker whose pose is anything but zero.
void fillEverySlot() {
  for (uint32_t i = 0; i < simvr::kDeviceCount; ++i) {
    simvr::setSlot(i, device(vr::TrackedDeviceClass_GenericTracker,
                             at(1.5f + 0.01f * static_cast<float>(i), 2.5f, 3.5f)));
  }
}

class PoseQueryTest : public SimulatedRuntimeTest,
                      public ::testing::WithParamInterface<ReadingExport> {
 protected:
  void SetUp() override {
    SimulatedRuntimeTest::SetUp();
    connect();
  }
};

// In a slot or outside them: one call for all 64 slots of the standing
// universe, predicted exactly +0.0 seconds ahead, on the current connection.
TEST_P(PoseQueryTest, EachCallTakesOneFullSnapshot) {
  for (int32_t index : {3, -1, 70}) {
    SCOPED_TRACE(index);
    simvr::clearCalls();
    GetParam().ask(halvex(), index);
    const auto all = simvr::calls();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].method, simvr::Method::GetDeviceToAbsoluteTrackingPose);
    EXPECT_EQ(all[0].origin, vr::TrackingUniverseStanding);
    EXPECT_EQ(all[0].count, 64u);
    EXPECT_EQ(all[0].connection, 1u);
    const float zero = 0.0f;
    EXPECT_EQ(std::memcmp(&all[0].predictedSeconds, &zero, sizeof zero), 0)
        << "exactly +0.0 seconds";
  }
}

// Read as an empty slot: the answer of an all-zero pose, still after one
// snapshot; the pose matrix query writes its twelve zeros into its one buffer.
TEST_P(PoseQueryTest, IndexOutsideTheSlotsReadsAsAnAllZeroPose) {
  fillEverySlot();
  for (int32_t index : {-1, 64, 65, 1000, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(index);
    const Answer inside = GetParam().ask(halvex(), 0);  // fills the buffer, if any, first
    simvr::clearCalls();
    const Answer outside = GetParam().ask(halvex(), index);
    expectAnswer(outside, GetParam().nothingToRead);
    EXPECT_EQ(outside.array, inside.array);
    EXPECT_EQ(callsOf(simvr::Method::GetDeviceToAbsoluteTrackingPose).size(), 1u);
  }
}

// The runtime's validity flag changes nothing: an invalid pose is read as it
// is, also one of special values.
TEST_P(PoseQueryTest, AnInvalidPoseIsReadAllTheSame) {
  const float quarterTurnZ[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
  simvr::setSlot(4,
                 device(vr::TrackedDeviceClass_Controller, matrix(quarterTurnZ, 3, 4, 5), false));
  expectAnswer(GetParam().ask(halvex(), 4), GetParam().quarterTurnAt345);

  const float inf = std::numeric_limits<float>::infinity();
  const float specials[12] = {7.5f,     -0.0f,  FLT_TRUE_MIN, 10.5f, 2.75f, 0.1f,
                              -FLT_MAX, 14.75f, 15.0f,        inf,   -3.5f, 18.125f};
  vr::HmdMatrix34_t special{};
  std::memcpy(special.m, specials, sizeof specials);
  simvr::setSlot(7, device(vr::TrackedDeviceClass_GenericTracker, special, true));
  const Answer valid = GetParam().ask(halvex(), 7);
  simvr::setSlot(7, device(vr::TrackedDeviceClass_GenericTracker, special, false));
  expectAnswer(GetParam().ask(halvex(), 7), valid.values);
}

INSTANTIATE_TEST_SUITE_P(Exports, PoseQueryTest, ::testing::ValuesIn(poseQueries()), rowName);

// Leaves freed blocks of the sizes the library's storage takes (a snapshot
// of the 64 slots, a host array of three doubles) filled with bytes that read
// as no zero: the heap hands such a block out again to the next request of
// its size, so storage the library answers from without filling it shows.
void leaveUsedMemory() {
  // Called through a volatile pointer, so that the filling is not dropped as
  // a store to memory that is freed anyway.
  void (*volatile release)(void *) = std::free;
  for (size_t bytes : {simvr::kDeviceCount * sizeof(vr::TrackedDevicePose_t), 3 * sizeof(double)}) {
    void *block = std::malloc(bytes);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x3F, bytes);
    release(block);
  }
}

// Without a system interface (nothing attempted, or an attempt that failed):
// "nothing there", and the runtime is not called: no snapshot, no lookup, the
// event queue untouched; also when the heap hands the library used memory.
class WithoutInterfaceTest
    : public SimulatedRuntimeTest,
      public ::testing::WithParamInterface<std::tuple<ReadingExport, NoInterface>> {};

TEST_P(WithoutInterfaceTest, AnswersNothingThereAndCallsNothing) {
  const auto &[row, state] = GetParam();
  simvr::setSlot(0, device(vr::TrackedDeviceClass_HMD, at(1.0f, 1.7f, 0.0f)));
  simvr::setSlot(3, device(vr::TrackedDeviceClass_GenericTracker, at(0.25f, 2.0f, -1.0f)));
  simvr::setSlot(9, device(vr::TrackedDeviceClass_GenericTracker, at(0.25f, 1.5f, -1.0f)));
  simvr::setRole(vr::TrackedControllerRole_LeftHand, 1);
  simvr::setRole(vr::TrackedControllerRole_RightHand, 2);
  ASSERT_NO_FATAL_FAILURE(enter(state));
  simvr::pushEvent(triggerPress(3), poseAt(0.1f, 1.2f, -0.5f));

  for (int32_t index : {0, 1, -1}) {
    SCOPED_TRACE(index);
    leaveUsedMemory();
    const Answer first = row.ask(halvex(), index);
    expectAnswer(first, row.nothingToRead);
    // The host may scribble on what it was given; the next call answers anew.
    if (first.array != nullptr) {
      for (size_t k = 0; k < first.values.size(); ++k) first.array[k] = 42.0;
    }
    leaveUsedMemory();
    const Answer second = row.ask(halvex(), index);
    expectAnswer(second, row.nothingToRead);
    if (row.storage == Storage::LibraryBuffer) {
      ASSERT_NE(first.array, nullptr);
      EXPECT_EQ(second.array, first.array) << "the one buffer";
    } else if (row.storage == Storage::HostArray) {
      ASSERT_NE(first.array, nullptr);
      ASSERT_NE(second.array, nullptr);
      EXPECT_NE(second.array, first.array) << "a new array per call";
    }
  }
  EXPECT_TRUE(simvr::calls().empty());
  EXPECT_EQ(simvr::pendingEvents(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Exports, WithoutInterfaceTest,
    ::testing::Combine(::testing::ValuesIn(kReadingExports), allNoInterfaceStates()),
    [](const ::testing::TestParamInfo<std::tuple<ReadingExport, NoInterface>> &info) {
      return std::string(std::get<0>(info.param).name) + "_" + nameOf(std::get<1>(info.param));
    });

}  // namespace
}  // namespace halvex_test
