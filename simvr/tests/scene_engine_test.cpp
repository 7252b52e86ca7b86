// The scene engine: what every device index holds at a moment, and button events
// queued once when due, with the device's pose at that moment.
#include <simvr_scene/default_scene.h>
#include <simvr_scene/motion.h>
#include <simvr_scene/scene_engine.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace halvex_test {
namespace {

using namespace simvr::scene;

Device movingTracker(uint32_t index) {
  Device d;
  d.index = index;
  d.deviceClass = vr::TrackedDeviceClass_GenericTracker;
  LineMotion l;
  l.from = {0.0, 1.0, 0.0};
  l.to = {4.0, 1.0, 0.0};
  l.period = 8.0;  // x = 2 at t = 2, x = 4 at t = 4
  d.motion.path = l;
  d.poseLost.push_back({3.0, 3.5, 0.0});
  return d;
}

Device controller(uint32_t index, vr::ETrackedControllerRole role) {
  Device d;
  d.index = index;
  d.deviceClass = vr::TrackedDeviceClass_Controller;
  d.role = role;
  d.motion.path = StaticMotion{{{0.25, 1.0, -0.5}, {}}};
  return d;
}

Event press(double time, double every, uint32_t device) {
  Event e;
  e.time = time;
  e.every = every;
  e.device = device;
  e.type = vr::VREvent_ButtonPress;
  e.button = vr::k_EButton_SteamVR_Trigger;
  return e;
}

TEST(SceneEngineTest, FrameHoldsTheSceneDevicesAndNothingElse) {
  Scene scene;
  scene.devices = {movingTracker(7), controller(2, vr::TrackedControllerRole_RightHand)};
  const SceneEngine engine(scene);

  const Frame frame = engine.frameAt(2.0);
  EXPECT_EQ(frame.devices[7].deviceClass, vr::TrackedDeviceClass_GenericTracker);
  EXPECT_FLOAT_EQ(frame.devices[7].pose.m[0][3], 2.0f);
  EXPECT_TRUE(frame.devices[7].poseIsValid);
  EXPECT_TRUE(frame.devices[7].connected);
  EXPECT_EQ(frame.rightHand, 2u);
  EXPECT_EQ(frame.leftHand, vr::k_unTrackedDeviceIndexInvalid);
  for (uint32_t i : {0u, 1u, 3u, 63u}) {
    EXPECT_EQ(frame.devices[i].deviceClass, vr::TrackedDeviceClass_Invalid) << i;
    EXPECT_FALSE(frame.devices[i].connected) << i;
  }
  EXPECT_FALSE(engine.frameAt(3.2).devices[7].poseIsValid);
  EXPECT_TRUE(engine.frameAt(3.5).devices[7].poseIsValid);
}

// A hand passing from controller 3 to 5 and to none; controller 5 switched on
// at 2 s, off at 6 s.
TEST(SceneEngineTest, RolesAndPresenceFollowTheirTimelines) {
  Scene scene;
  scene.devices.push_back(controller(3, vr::TrackedControllerRole_LeftHand));
  scene.devices.push_back(controller(5, vr::TrackedControllerRole_Invalid));
  scene.devices.back().present = {{2.0, 6.0}};
  scene.devices.push_back(controller(7, vr::TrackedControllerRole_RightHand));
  scene.leftHandChanges = {{2.5, 5}, {4.0, 3}, {4.0, 5}, {8.0, vr::k_unTrackedDeviceIndexInvalid}};
  scene.rightHandChanges = {{1.0, 3}};
  const SceneEngine engine(scene);
  constexpr auto kNone = vr::k_unTrackedDeviceIndexInvalid;
  const struct {
    double time;
    vr::TrackedDeviceIndex_t left, right;
    bool fivePresent;
  } cases[] = {
      {0.0, 3, 7, false},     {0.999, 3, 7, false},   {1.0, 3, 3, false},     {2.0, 3, 3, true},
      {2.5, 5, 3, true},      {3.9, 5, 3, true},      {4.0, 5, 3, true},      {5.999, 5, 3, true},
      {6.0, kNone, 3, false}, {8.0, kNone, 3, false}, {1e6, kNone, 3, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.time);
    const Frame frame = engine.frameAt(c.time);
    EXPECT_EQ(frame.leftHand, c.left);
    EXPECT_EQ(frame.rightHand, c.right);
    const DeviceState &five = frame.devices[5];
    EXPECT_EQ(five.connected, c.fivePresent);
    EXPECT_EQ(five.deviceClass,
              c.fivePresent ? vr::TrackedDeviceClass_Controller : vr::TrackedDeviceClass_Invalid);
    EXPECT_EQ(five.poseIsValid, c.fivePresent);
    EXPECT_TRUE(frame.devices[3].connected);
  }
}

TEST(SceneEngineTest, OneTimeEventIsQueuedOnceWhenDue) {
  Scene scene;
  scene.devices = {controller(3, vr::TrackedControllerRole_RightHand)};
  scene.events = {press(0.0, 0.0, 3), press(1.0, 0.0, 3)};
  SceneEngine engine(scene);

  // Due at t = 0: the first look after connecting finds it.
  const std::vector<DueEvent> first = engine.takeDueEvents(0.0);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].event.eventType, static_cast<uint32_t>(vr::VREvent_ButtonPress));
  EXPECT_EQ(first[0].event.trackedDeviceIndex, 3u);
  EXPECT_EQ(first[0].event.data.controller.button,
            static_cast<uint32_t>(vr::k_EButton_SteamVR_Trigger));
  EXPECT_EQ(first[0].pose.mDeviceToAbsoluteTracking.m[2][3], -0.5f);
  EXPECT_TRUE(first[0].pose.bPoseIsValid);

  EXPECT_TRUE(engine.takeDueEvents(0.99).empty());
  EXPECT_EQ(engine.takeDueEvents(1.0).size(), 1u);
  EXPECT_TRUE(engine.takeDueEvents(1.0).empty());
  EXPECT_TRUE(engine.takeDueEvents(50.0).empty());
}

TEST(SceneEngineTest, EventWithAPositionIsDeliveredExactlyThere) {
  Scene scene;
  scene.devices = {controller(3, vr::TrackedControllerRole_RightHand), movingTracker(7)};
  Event recorded = press(2.0, 0.0, 3);
  recorded.position = Vec3{0.300000011920929, -1.25, 1e-7};  // floats, as a recording holds
  scene.events = {recorded, press(2.0, 0.0, 7)};
  SceneEngine engine(scene);
  const std::vector<DueEvent> due = engine.takeDueEvents(2.0);
  ASSERT_EQ(due.size(), 2u);
  const vr::HmdMatrix34_t &at = due[0].pose.mDeviceToAbsoluteTracking;
  EXPECT_EQ(at.m[0][3], 0.3f);
  EXPECT_EQ(at.m[1][3], -1.25f);
  EXPECT_EQ(at.m[2][3], 1e-7f);
  // Without one, where the motion is; the orientation stays the motion's either way.
  EXPECT_EQ(due[1].pose.mDeviceToAbsoluteTracking.m[0][3], 2.0f);
  EXPECT_EQ(at.m[0][0], engine.frameAt(2.0).devices[3].pose.m[0][0]);
}

TEST(SceneEngineTest, RepeatingEventIsQueuedAtEachOccurrenceInOrder) {
  Scene scene;
  scene.devices = {movingTracker(7), controller(3, vr::TrackedControllerRole_LeftHand)};
  scene.events = {press(1.0, 2.0, 7), press(2.5, 0.0, 3)};
  SceneEngine engine(scene);

  EXPECT_TRUE(engine.takeDueEvents(0.9).empty());
  EXPECT_EQ(engine.takeDueEvents(1.0).size(), 1u);
  EXPECT_EQ(engine.takeDueEvents(2.9).size(), 1u);  // the one-time press at 2.5

  // A late look gets every missed occurrence, oldest first, each with the
  // pose the device had when it was due and its age.
  const std::vector<DueEvent> late = engine.takeDueEvents(7.5);
  ASSERT_EQ(late.size(), 3u);  // 3, 5, 7
  const double due[] = {3.0, 5.0, 7.0};
  for (size_t i = 0; i < late.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(late[i].time, due[i]);
    EXPECT_FLOAT_EQ(late[i].event.eventAgeSeconds, static_cast<float>(7.5 - due[i]));
    const Pose expected = poseAt(scene.devices[0].motion, due[i]);
    EXPECT_EQ(late[i].pose.mDeviceToAbsoluteTracking.m[0][3],
              static_cast<float>(expected.position.x));
  }
  // Due at 3.0, inside the pose loss 3.0..3.5: delivered with an invalid pose.
  EXPECT_FALSE(late[0].pose.bPoseIsValid);
  EXPECT_TRUE(late[1].pose.bPoseIsValid);
  EXPECT_TRUE(engine.takeDueEvents(8.9).empty());
  EXPECT_EQ(engine.takeDueEvents(9.0).size(), 1u);
}

TEST(SceneEngineTest, LongSilenceQueuesOnlyTheLatestOccurrences) {
  Scene scene;
  scene.devices = {controller(3, vr::TrackedControllerRole_RightHand)};
  scene.events = {press(0.0, 0.001, 3)};
  SceneEngine engine(scene);
  const std::vector<DueEvent> due = engine.takeDueEvents(1000.0);
  ASSERT_EQ(due.size(), SceneEngine::kMaxCatchUp);
  EXPECT_NEAR(due.back().time, 1000.0, 1e-6);
  EXPECT_LE(due.back().time, 1000.0);
}

// 50,000 events every millisecond. A look hands out no more than the room
// it is given, oldest first, and nothing further behind than its event's
// latest kMaxCatchUp occurrences; a client gets a full batch at every look.
TEST(SceneEngineTest, ManyRepeatingEventsCostALookOnlyWhatItHandsOut) {
  constexpr size_t kEvents = 50000;
  constexpr double kEvery = 0.001;
  Scene scene;
  scene.devices = {controller(3, vr::TrackedControllerRole_RightHand)};
  for (size_t i = 0; i < kEvents; ++i) scene.events.push_back(press(i * 1e-7, kEvery, 3));
  SceneEngine engine(scene);

  auto look = [&](double seconds, size_t room) {
    const std::vector<DueEvent> &due = engine.takeDueEvents(seconds, room);
    EXPECT_LE(due.size(), room);
    double latest = 0.0;
    for (const DueEvent &d : due) {
      EXPECT_GE(d.time, latest) << "handed out out of order at " << seconds;
      EXPECT_LE(d.time, seconds);
      EXPECT_GE(d.time, seconds - SceneEngine::kMaxCatchUp * kEvery - 1e-6);
      EXPECT_EQ(d.event.eventAgeSeconds, static_cast<float>(seconds - d.time));
      latest = d.time;
    }
    return due.size();
  };

  EXPECT_EQ(look(100.0, 0), 0u);
  for (int i = 0; i <= 200; ++i) EXPECT_EQ(look(100.0 + i * kEvery, 1024), 1024u);
  EXPECT_EQ(look(100.2, 3), 3u);
  // Never more than one look hands out, whatever room it is given.
  EXPECT_EQ(look(100.2, 1u << 30), SceneEngine::kMaxEventsPerLook);
}

// Whether any interval holds the moment, one by one: what the sorted,
// joined spans and their remembered search place must always agree with.
bool validOneByOne(const std::vector<LostInterval> &lost, double seconds) {
  for (const LostInterval &interval : lost) {
    if (seconds < interval.from) continue;
    double since = seconds - interval.from;
    if (interval.every > 0.0) since = std::fmod(since, interval.every);
    if (since < interval.to - interval.from) return false;
  }
  return true;
}

TEST(SceneEngineTest, PoseLossSpansAgreeWithTheIntervalsOneByOneWhereverTimeJumps) {
  Device d = movingTracker(7);
  // Out of order, overlapping, touching, nested and repeating intervals:
  // starting after their period, wrapping past it, and within it as a looped
  // recording's (overlapping, touching the next period's).
  d.poseLost = {{9.0, 9.5, 0.0},  {1.0, 2.0, 0.0},  {1.5, 3.0, 0.0},    {3.0, 3.25, 0.0},
                {5.0, 8.0, 0.0},  {6.0, 6.5, 0.0},  {40.0, 40.5, 7.0},  {13.0, 14.0, 12.0},
                {3.5, 5.0, 12.0}, {3.0, 4.0, 12.0}, {11.5, 12.0, 12.0}, {0.0, 0.5, 12.0},
                {1.0, 3.0, 2.5},  {0.25, 0.75, 1.5}};
  for (int i = 0; i < 200; ++i) d.poseLost.push_back({10.0 + 0.5 * i, 10.25 + 0.5 * i, 0.0});
  const std::vector<LostInterval> lost = d.poseLost;
  Scene scene;
  scene.devices = {d};
  SceneEngine engine(scene);
  DeviceStates states{};
  // Forward in small steps across every edge, then back and forth in jumps.
  std::vector<double> moments;
  for (double t = 0.0; t < 120.0; t += 0.0625) moments.push_back(t);
  for (double t : {119.0, 0.5, 55.125, 55.0, 1.75, 200.0, 3.0, 2.999, 9.25, 0.0, 47.2, 47.0}) {
    moments.push_back(t);
  }
  for (const double t : moments) {
    SCOPED_TRACE(t);
    engine.writePoses(t, states);
    EXPECT_EQ(states[7].poseIsValid, validOneByOne(lost, t));
    EXPECT_EQ(engine.frameAt(t).devices[7].poseIsValid, validOneByOne(lost, t));
  }
}

// A runtime's slots written call by call hold what a whole frame holds at
// the same moment, bit for bit: whether the scene's devices come and go or
// lose their poses, and with fixed and moving devices mixed in any order.
TEST(SceneEngineTest, WrittenPosesAreTheFramesWhateverTheScene) {
  Device swaying = controller(5, vr::TrackedControllerRole_LeftHand);
  swaying.motion.sway = Sway{{0.0, 0.0, 1.0}, 20.0, 3.0};
  Device fixed = controller(2, vr::TrackedControllerRole_RightHand);
  Scene mixed;
  mixed.devices = {fixed, movingTracker(7), swaying, controller(0, {})};
  Scene neverLost = mixed;
  for (Device &d : neverLost.devices) d.poseLost.clear();
  Scene comesAndGoes = mixed;
  comesAndGoes.devices[1].present = {{1.0, 2.5}, {4.0, 9.0}};
  const std::optional<Scene> room = defaultScene().scene;
  ASSERT_TRUE(room);
  const struct {
    const char *name;
    const Scene &scene;
  } cases[] = {{"mixed", mixed},
               {"never lost", neverLost},
               {"comes and goes", comesAndGoes},
               {"built-in room", *room}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    SceneEngine engine(c.scene);
    DeviceStates states{};
    for (double t = 0.0; t < 12.0; t += 0.1875) {
      SCOPED_TRACE(t);
      engine.writePoses(t, states);
      const Frame frame = engine.frameAt(t);
      for (const Device &d : c.scene.devices) {
        EXPECT_EQ(std::memcmp(&states[d.index].pose, &frame.devices[d.index].pose,
                              sizeof(vr::HmdMatrix34_t)),
                  0)
            << "device " << d.index;
        EXPECT_EQ(states[d.index].poseIsValid, frame.devices[d.index].poseIsValid)
            << "device " << d.index;
      }
    }
  }
}

}  // namespace
}  // namespace halvex_test
