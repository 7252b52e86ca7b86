// The room stream written and read back in-process, as one machine sends it
// and another takes it: each shape of frame, with and without its `devices`
// event, framed as Server-Sent Events and split again a few bytes at a time,
// then read into the device slots a runtime serves. Also the forms older
// senders wrote, and the framing's own events (gap, end, comments).
#include <gtest/gtest.h>

#include <room_stream/devices_reader.h>
#include <room_stream/devices_writer.h>
#include <room_stream/frame_reader.h>
#include <room_stream/frame_writer.h>
#include <room_stream/schema.h>
#include <room_stream/sse_events.h>
#include <room_stream/sse_framing.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace room_stream;

constexpr uint32_t kNoDevice = 0xFFFFFFFFu;

// What the reader made of a stream: its last frame and the last devices event.
struct Read {
  RemoteFrame frame;
  RemoteDevices devices;
  std::vector<std::string> names;  // every event's name, in order
};

// `stream` split as it arrived in pieces of `piece` bytes, and read.
Read readStream(const std::string &stream, size_t piece) {
  Read read;
  std::string error;
  SseEvents events;
  for (size_t at = 0; at < stream.size(); at += piece) {
    EXPECT_TRUE(events.append(std::string_view(stream).substr(at, piece)));
    SseEvents::Event event;
    while (events.next(event)) {
      read.names.emplace_back(event.name);
      if (event.name == event::kDevices) {
        EXPECT_TRUE(parseRemoteDevices(event.data, read.devices, error)) << error;
      } else if (event.name == event::kFrame) {
        EXPECT_TRUE(parseRemoteFrame(event.data, read.frame, error)) << error;
      }
    }
  }
  applyRemoteDevices(read.devices, read.frame);
  return read;
}

// What one slot is to serve.
struct Slot {
  uint32_t index;
  vr::ETrackedDeviceClass deviceClass;
  bool valid;
  bool connected;
  float x, y, z;
};

void expectSlots(const RemoteFrame &frame, const std::vector<Slot> &slots) {
  std::vector<bool> listed(kDeviceCount, false);
  for (const Slot &slot : slots) {
    SCOPED_TRACE("slot " + std::to_string(slot.index));
    listed[slot.index] = true;
    const DeviceState &state = frame.devices[slot.index];
    EXPECT_EQ(state.deviceClass, slot.deviceClass);
    EXPECT_EQ(state.poseIsValid, slot.valid);
    EXPECT_EQ(state.connected, slot.connected);
    EXPECT_EQ(state.pose.m[0][3], slot.x);
    EXPECT_EQ(state.pose.m[1][3], slot.y);
    EXPECT_EQ(state.pose.m[2][3], slot.z);
  }
  for (uint32_t i = 0; i < kDeviceCount; ++i) {
    if (listed[i]) continue;
    const DeviceState &state = frame.devices[i];
    EXPECT_TRUE(state.deviceClass == vr::TrackedDeviceClass_Invalid && !state.poseIsValid &&
                !state.connected)
        << "slot " << i << " is not empty";
  }
}

Frame emptyFrame() {
  Frame frame{};
  frame.number = 1;
  frame.left = kNoDevice;
  frame.right = kNoDevice;
  return frame;
}

Frame fullFrame() {
  Frame frame = emptyFrame();
  frame.number = 7;
  frame.time = 1.5;
  frame.connected = true;
  frame.left = 3;
  frame.right = 4;
  frame.controllers = {{true, {3, Pose{-0.25, 1, -0.5, 1, 0, 0, 0}}},
                       {false, {4, Pose{0.375, 1.125, -0.5, 0.5, 0.5, -0.5, 0.5}}}};
  frame.trackerCount = 2;
  frame.highest = 9;
  frame.trackers = {{0, {5, Pose{2, 0.5, 0.75, 1, 0, 0, 0}}},
                    {1, {9, Pose{-2, 0.25, 1, 0, 0, 1, 0}}}};
  frame.devices = {{0, Pose{0, 1.75, 0, 1, 0, 0, 0}}};
  frame.presses = {Pose{0.25, 1.5, -0.75, 0, 0, 0, 0}, Pose{-1, 2, 3, 0, 0, 0, 0}};
  return frame;
}

Frame bothHandsOneDevice() {
  Frame frame = emptyFrame();
  frame.number = 2;
  frame.connected = true;
  frame.left = frame.right = 6;
  frame.controllers = {{true, {6, Pose{1, 2, 3, 1, 0, 0, 0}}},
                       {false, {6, Pose{1, 2, 3, 1, 0, 0, 0}}}};
  return frame;
}

// A tracker lost since the frame before; the left hand and the headset, asked
// for with --device, without a valid pose.
Frame lostFrame() {
  Frame frame = fullFrame();
  frame.number = 3;
  frame.trackers.resize(1);
  frame.trackerCount = 1;
  frame.highest = 5;
  frame.lost = {9};
  frame.invalid.set(3);
  frame.invalid.set(0);
  frame.presses.clear();
  return frame;
}

// The devices event a sender that asked its runtime writes for `frame`.
DeviceEntries entriesOf(const Frame &frame) {
  DeviceEntries entries{};
  const DeviceSet lost = lostPoses(frame);
  const auto name = [&](uint32_t index, const char *className, const char *role) {
    DeviceEntry &entry = entries[index];
    entry.named = true;
    entry.className = className;
    entry.serial = "serial-" + std::to_string(index);
    if (entry.role == nullptr) entry.role = role;
    entry.connected = true;
    entry.valid = !lost.test(index);
  };
  for (const ControllerSample &c : frame.controllers) {
    name(c.device.index, "controller", c.left ? kLeftHandRole : kRightHandRole);
  }
  for (const TrackerSample &t : frame.trackers) name(t.device.index, "generic_tracker", nullptr);
  for (uint32_t index : frame.lost) name(index, "generic_tracker", nullptr);
  for (const DeviceSample &d : frame.devices)
    name(d.index, d.index == 0 ? "hmd" : "invalid", nullptr);
  return entries;
}

std::string streamOf(const Frame &frame, const DeviceEntries *entries, const StartAnchor *start) {
  std::string stream(kIdleComment);
  if (entries != nullptr) {
    std::string json;
    writeDevicesEvent(*entries, true, json);
    stream += namedEvent(event::kDevices, json);
  }
  std::string line = start != nullptr ? frameJsonLine(frame, *start) : frameJsonLine(frame);
  frameEvent(line, frame.number);
  return stream + line + std::string(kIdleComment);
}

using C = vr::ETrackedDeviceClass;
constexpr C kController = vr::TrackedDeviceClass_Controller;
constexpr C kTracker = vr::TrackedDeviceClass_GenericTracker;
constexpr C kHmd = vr::TrackedDeviceClass_HMD;

TEST(RoomStreamRoundTrip, EachShapeOfFrameReadsBackAsTheSlotsItNames) {
  const StartAnchor start{"2027-01-04T15:34:31.123456Z", "CLOCK_MONOTONIC", 12345.678901234};
  const Frame full = fullFrame(), lost = lostFrame(), both = bothHandsOneDevice();
  const DeviceEntries fullEntries = entriesOf(full), lostEntries = entriesOf(lost);
  const std::vector<Slot> fullSlots = {{0, kHmd, true, true, 0, 1.75f, 0},
                                       {3, kController, true, true, -0.25f, 1, -0.5f},
                                       {4, kController, true, true, 0.375f, 1.125f, -0.5f},
                                       {5, kTracker, true, true, 2, 0.5f, 0.75f},
                                       {9, kTracker, true, true, -2, 0.25f, 1}};
  const struct {
    const char *name;
    Frame frame;
    const DeviceEntries *entries;
    const StartAnchor *start;
    std::vector<Slot> slots;
    uint32_t left, right;
    std::vector<PressPosition> presses;
  } cases[] = {
      {"nothing in the room", emptyFrame(), nullptr, nullptr, {}, kNoDevice, kNoDevice, {}},
      {"hands, trackers, the headset and presses",
       full,
       nullptr,
       nullptr,
       fullSlots,
       3,
       4,
       {{0.25f, 1.5f, -0.75f}, {-1, 2, 3}}},
      {"the same with its devices event",
       full,
       &fullEntries,
       nullptr,
       fullSlots,
       3,
       4,
       {{0.25f, 1.5f, -0.75f}, {-1, 2, 3}}},
      {"the first --json line, with the clocks at the start",
       full,
       nullptr,
       &start,
       fullSlots,
       3,
       4,
       {{0.25f, 1.5f, -0.75f}, {-1, 2, 3}}},
      {"one device in both hands",
       both,
       nullptr,
       nullptr,
       {{6, kController, true, true, 1, 2, 3}},
       6,
       6,
       {}},
      // The lost tracker is in the devices event alone: of its class and
      // connected, without a pose in this frame (the feed keeps its last one).
      {"a tracker lost, a hand and the headset invalid",
       lost,
       &lostEntries,
       nullptr,
       {{0, kHmd, false, true, 0, 1.75f, 0},
        {3, kController, false, true, -0.25f, 1, -0.5f},
        {4, kController, true, true, 0.375f, 1.125f, -0.5f},
        {5, kTracker, true, true, 2, 0.5f, 0.75f},
        {9, kTracker, false, true, 0, 0, 0}},
       3,
       4,
       {}},
      // Without the devices event a frame cannot say a hand's pose is not valid.
      {"the same without its devices event",
       lost,
       nullptr,
       nullptr,
       {{0, kHmd, true, true, 0, 1.75f, 0},
        {3, kController, true, true, -0.25f, 1, -0.5f},
        {4, kController, true, true, 0.375f, 1.125f, -0.5f},
        {5, kTracker, true, true, 2, 0.5f, 0.75f}},
       3,
       4,
       {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string stream = streamOf(c.frame, c.entries, c.start);
    for (size_t piece : {size_t{1}, size_t{7}, stream.size()}) {
      SCOPED_TRACE("in pieces of " + std::to_string(piece));
      const Read read = readStream(stream, piece);
      EXPECT_EQ(read.frame.number, c.frame.number);
      expectSlots(read.frame, c.slots);
      EXPECT_EQ(read.frame.leftHand, c.left);
      EXPECT_EQ(read.frame.rightHand, c.right);
      ASSERT_EQ(read.frame.pressCount, c.presses.size());
      for (size_t i = 0; i < c.presses.size(); ++i) {
        EXPECT_EQ(read.frame.presses[i].x, c.presses[i].x);
        EXPECT_EQ(read.frame.presses[i].y, c.presses[i].y);
        EXPECT_EQ(read.frame.presses[i].z, c.presses[i].z);
      }
    }
  }
}

// A pose's rotation arrives as the matrix of the quaternion sent.
TEST(RoomStreamRoundTrip, RotationReadsBackAsTheQuaternionsMatrix) {
  const Frame frame = fullFrame();
  const Read read = readStream(streamOf(frame, nullptr, nullptr), 64);
  const vr::HmdMatrix34_t expected = matrixOf(0.375, 1.125, -0.5, 0.5, 0.5, -0.5, 0.5);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(read.frame.devices[4].pose.m[r][c], expected.m[r][c]);
  }
}

// What each slot of the devices event says comes back, a serial's hidden
// characters included; a sender that could not ask its runtime leaves out
// serials and connection, and its slots stay as the frame has them.
TEST(RoomStreamRoundTrip, DevicesEventReadsBackAsWritten) {
  DeviceEntries entries{};
  entries[1] = {true, "controller", "LHR-\x01tab\there", kLeftHandRole, true, true};
  entries[2] = {true, "generic_tracker", "", nullptr, false, false};
  entries[40] = {true, "", "", nullptr, true, false};
  for (bool asked : {true, false}) {
    SCOPED_TRACE(asked ? "asked" : "not asked");
    std::string json, error;
    writeDevicesEvent(entries, asked, json);
    RemoteDevices read;
    ASSERT_TRUE(parseRemoteDevices(json, read, error)) << error;
    for (uint32_t i = 0; i < kDeviceCount; ++i) {
      SCOPED_TRACE("slot " + std::to_string(i));
      const DeviceEntry &entry = entries[i];
      ASSERT_EQ(read[i].named, entry.named);
      if (!entry.named) continue;
      EXPECT_EQ(read[i].hasClass, !entry.className.empty());
      EXPECT_EQ(read[i].hasSerial, asked);
      EXPECT_EQ(read[i].hasConnected, asked);
      if (asked) {
        EXPECT_EQ(read[i].serial, entry.serial);
        EXPECT_EQ(read[i].connected, entry.connected);
      }
      EXPECT_EQ(read[i].valid, entry.valid);
    }
    EXPECT_EQ(read[1].deviceClass, kController);
    EXPECT_EQ(read[2].deviceClass, kTracker);
  }
}

vr::HmdMatrix34_t matrixFrom(const float (&values)[12]) {
  vr::HmdMatrix34_t m{};
  for (int i = 0; i < 12; ++i) m.m[i / 4][i % 4] = values[i];
  return m;
}

bool sameBits(const vr::HmdMatrix34_t &a, const vr::HmdMatrix34_t &b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// A frame with its slots: each matrix comes back to the bit (a float's
// shortest text, -0 and the smallest subnormal included), valid as sent;
// a slot the other keys name and the slots do not (an empty slot asked for
// with --device) is empty, and so is a hand held by it.
TEST(RoomStreamRoundTrip, SlotsReadBackToTheBit) {
  const float turned[12] = {0.70710677f, 0.0f, 0.70710677f,  0.1f,  -0.0f,       1.0f,
                            1e-45f,      1.7f, -0.70710677f, -0.0f, 0.70710683f, -1000.0f};
  const float odd[12] = {1.0f,  0.0f,       0.0f, 3.4e-38f, 0.0f,           -2.220446e-16f,
                         -1.0f, 999.99994f, 0.0f, 1.0f,     -2.220446e-16f, 1e-7f};
  const float zeros[12] = {};
  Frame frame = fullFrame();
  frame.devices.push_back({12, Pose{0, 0, 0, 0.5, 0.5, 0.5, 0.5}});
  frame.right = 9;  // held by a slot the frame does not list
  frame.controllers[1].device.index = 9;
  frame.hasSlots = true;
  frame.slots = {{0, matrixFrom(turned), true},
                 {1, matrixFrom(odd), false},
                 {3, matrixFrom(odd), true},
                 {7, matrixFrom(zeros), false}};
  DeviceEntries entries = entriesOf(frame);
  entries[1] = {true, "tracking_reference", "LHB-1", nullptr, true, false, true};
  entries[7] = {true, "generic_tracker", "TRK-7", nullptr, true, false, true};
  const Read read = readStream(streamOf(frame, &entries, nullptr), 13);
  EXPECT_TRUE(read.frame.exact);
  const struct {
    uint32_t index;
    vr::ETrackedDeviceClass deviceClass;
    bool valid;
    const float (*values)[12];
  } expected[] = {{0, kHmd, true, &turned},
                  {1, vr::TrackedDeviceClass_TrackingReference, false, &odd},
                  {3, kController, true, &odd},
                  {7, kTracker, false, &zeros}};
  std::vector<bool> listed(kDeviceCount, false);
  for (const auto &e : expected) {
    SCOPED_TRACE("slot " + std::to_string(e.index));
    listed[e.index] = true;
    const DeviceState &slot = read.frame.devices[e.index];
    EXPECT_TRUE(sameBits(slot.pose, matrixFrom(*e.values)));
    EXPECT_EQ(slot.poseIsValid, e.valid);
    EXPECT_TRUE(slot.connected);
    EXPECT_EQ(slot.deviceClass, e.deviceClass);
    EXPECT_EQ(read.frame.refused[e.index], ValueFault::None);
  }
  for (uint32_t i = 0; i < kDeviceCount; ++i) {
    if (listed[i]) continue;
    const DeviceState &slot = read.frame.devices[i];
    EXPECT_TRUE(!slot.connected && !slot.poseIsValid &&
                slot.deviceClass == vr::TrackedDeviceClass_Invalid &&
                sameBits(slot.pose, vr::HmdMatrix34_t{}))
        << "slot " << i << " is not empty";
  }
  EXPECT_EQ(read.frame.leftHand, 3u);
  EXPECT_EQ(read.frame.rightHand, kNoDevice);
}

// Floats a slot may hold, a spread of them over every exponent up to the
// scene's limit and of both signs, each written in its shortest form and
// read back as the same bits.
TEST(RoomStreamRoundTrip, EveryFloatOfAMatrixReadsBackAsItsBits) {
  constexpr uint32_t kLimitBits = 0x447a0000u;  // 1000.0f
  Frame frame = emptyFrame();
  frame.hasSlots = true;
  frame.slots.resize(kDeviceCount);
  RemoteFrame read;
  std::string error;
  for (uint32_t bits = 1; bits < kLimitBits;) {
    for (uint32_t i = 0; i < kDeviceCount; ++i) {
      frame.slots[i] = {i, vr::HmdMatrix34_t{}, false};
      for (int e = 0; e < 12; ++e, bits += 40009u) {
        const uint32_t value = std::min(bits, kLimitBits) | (e % 2 == 0 ? 0u : 0x80000000u);
        std::memcpy(&frame.slots[i].matrix.m[e / 4][e % 4], &value, sizeof value);
      }
    }
    const std::string line = frameJsonLine(frame);
    ASSERT_TRUE(parseRemoteFrame(line, read, error)) << error;
    for (uint32_t i = 0; i < kDeviceCount; ++i) {
      ASSERT_TRUE(sameBits(read.devices[i].pose, frame.slots[i].matrix)) << line;
    }
  }
}

// A slot's matrix that no scene holds is not served as valid: one with a
// value that is no number or beyond the scene's limits as zeros, one sent as
// valid that does not rotate as sent; each refused with its fault. Sent as
// not valid, a matrix that does not rotate is no fault. A slot that is no
// slot makes the frame none.
TEST(RoomStreamRoundTrip, SlotsNoSceneHoldsAreNotServedAsValid) {
  const std::string frame = R"({"frame":5,"time":0,"connected":true,"left":null,"right":null,)"
                            R"("trackers":{"count":0,"highest":0,"devices":[]},"devices":[],)"
                            R"("trigger":[],"lost":[],"slots":[{"index":2,)";
  const struct {
    const char *slot;
    ValueFault fault;
    bool zeros;
  } cases[] = {
      {R"("m":[1,0,0,0,0,1,0,1.5,0,0,1,0],"valid":true)", ValueFault::None, false},
      {R"("m":[1,0,0,null,0,1,0,1.5,0,0,1,0],"valid":true)", ValueFault::NotANumber, true},
      {R"("m":[1,0,0,1e39,0,1,0,1.5,0,0,1,0],"valid":true)", ValueFault::OutOfRange, true},
      {R"("m":[1,0,0,0,0,1,0,-1000.5,0,0,1,0],"valid":false)", ValueFault::None, true},
      {R"("m":[2,0,0,0,0,2,0,1.5,0,0,2,0],"valid":true)", ValueFault::NotARotation, false},
      {R"("m":[-1,0,0,0,0,1,0,1.5,0,0,1,0],"valid":true)", ValueFault::NotARotation, false},
      {R"("m":[1,0.001,0,0,0,1,0,1.5,0,0,1,0],"valid":true)", ValueFault::NotARotation, false},
      {R"("m":[0,0,0,0,0,0,0,0,0,0,0,0],"valid":true)", ValueFault::NotARotation, true},
      {R"("m":[2,0,0,0,0,2,0,1.5,0,0,2,0],"valid":false)", ValueFault::None, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.slot);
    RemoteFrame read;
    std::string error;
    ASSERT_TRUE(parseRemoteFrame(frame + c.slot + "}]}", read, error)) << error;
    const DeviceState &slot = read.devices[2];
    const bool sentValid = std::string(c.slot).find("true") != std::string::npos;
    EXPECT_EQ(read.refused[2], c.fault);
    EXPECT_EQ(slot.poseIsValid, sentValid && c.fault == ValueFault::None);
    EXPECT_TRUE(slot.connected);
    EXPECT_EQ(sameBits(slot.pose, vr::HmdMatrix34_t{}), c.zeros);
  }
  for (const char *notSlot :
       {R"("m":[1,0,0,0,0,1,0,1.5,0,0,1],"valid":true)", R"("m":[1,0,0,0,0,1,0,1.5,0,0,1,0])",
        R"("m":[1,0,0,0,0,1,0,1.5,0,0,1,"0"],"valid":true)", R"("m":{},"valid":true)"}) {
    RemoteFrame read;
    std::string error;
    EXPECT_FALSE(parseRemoteFrame(frame + notSlot + "}]}", read, error)) << notSlot;
    EXPECT_EQ(error.rfind("not a frame: ", 0), 0u) << error;
  }
}

// Lines older monitors sent: without "lost" (and without "start"), the
// devices event without classes, serials or connection.
TEST(RoomStreamRoundTrip, OlderSendersFormsAreRead) {
  const std::string stream =
      "event: devices\ndata: {\"devices\":[{\"index\":3,\"role\":\"left_hand\",\"valid\":false},"
      "{\"index\":5,\"role\":null,\"valid\":true}]}\n\n"
      "id: 4\ndata: {\"frame\":4,\"time\":0.5,\"connected\":true,"
      "\"left\":{\"index\":3,\"x\":1,\"y\":2,\"z\":3,\"qw\":1,\"qx\":0,\"qy\":0,\"qz\":0},"
      "\"right\":null,\"trackers\":{\"count\":1,\"highest\":5,\"devices\":["
      "{\"index\":5,\"x\":-1,\"y\":0.5,\"z\":0,\"qw\":0,\"qx\":1,\"qy\":0,\"qz\":0}]},"
      "\"devices\":[],\"trigger\":[{\"x\":0,\"y\":1,\"z\":0}]}\n\n";
  const Read read = readStream(stream, 5);
  EXPECT_EQ(read.frame.number, 4u);
  expectSlots(read.frame,
              {{3, kController, false, true, 1, 2, 3}, {5, kTracker, true, true, -1, 0.5f, 0}});
  EXPECT_EQ(read.frame.leftHand, 3u);
  EXPECT_EQ(read.frame.rightHand, kNoDevice);
  EXPECT_EQ(read.frame.pressCount, 1u);
}

// The framing's events split again: a gap names the frames missed, the end
// event ends, comments and ids are no events.
TEST(RoomStreamRoundTrip, FramingEventsSplitAgain) {
  const struct { uint64_t first, last; } gaps[] = {{1, 1}, {2, 41}, {1, UINT64_MAX - 1}};
  for (const auto &gap : gaps) {
    std::string stream(kIdleComment);
    appendGap(stream, gap.first, gap.last);
    std::string frame = frameJsonLine(emptyFrame());
    frameEvent(frame, 1);
    stream += frame;
    stream += kEndEvent;
    SseEvents events;
    ASSERT_TRUE(events.append(stream));
    SseEvents::Event event;
    ASSERT_TRUE(events.next(event));
    EXPECT_EQ(event.name, event::kGap);
    uint64_t first = 0, last = 0;
    ASSERT_TRUE(parseGap(event.data, first, last));
    EXPECT_EQ(first, gap.first);
    EXPECT_EQ(last, gap.last);
    ASSERT_TRUE(events.next(event));
    EXPECT_EQ(event.name, event::kFrame);
    ASSERT_TRUE(events.next(event));
    EXPECT_EQ(event.name, event::kEnd);
    EXPECT_FALSE(events.next(event));
  }
  uint64_t first = 0, last = 0;
  for (const char *notGap :
       {"{\"first\":3,\"last\":2}", "{\"first\":-1,\"last\":2}", "{\"first\":1}", "[1,2]", "gap"}) {
    EXPECT_FALSE(parseGap(notGap, first, last)) << notGap;
  }
}

}  // namespace
