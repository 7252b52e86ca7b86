#include <room_stream/frame_writer.h>
#include <room_stream/schema.h>

#include <charconv>
#include <cmath>

namespace room_stream {
namespace {

using Json = nlohmann::ordered_json;

// JSON has no NaN or infinity; null says "no number" in every reader.
Json number(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

Json position(const Pose &p) {
  return Json{{key::kX, number(p.x)}, {key::kY, number(p.y)}, {key::kZ, number(p.z)}};
}

Json device(const DeviceSample &sample) {
  const Pose &p = sample.pose;
  return Json{{key::kIndex, sample.index}, {key::kX, number(p.x)},   {key::kY, number(p.y)},
              {key::kZ, number(p.z)},      {key::kQw, number(p.qw)}, {key::kQx, number(p.qx)},
              {key::kQy, number(p.qy)},    {key::kQz, number(p.qz)}};
}

Json devices(const std::vector<DeviceSample> &samples) {
  Json list = Json::array();
  for (const DeviceSample &sample : samples) list.push_back(device(sample));
  return list;
}

void appendFloat(std::string &text, float value) {
  if (!std::isfinite(value)) {
    text += "null";
    return;
  }
  // "-0" reads as the integer 0 in JSON readers: the sign needs a point.
  if (value == 0.0f && std::signbit(value)) {
    text += "-0.0";
    return;
  }
  char digits[32];
  text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// The frame's slots, in place of the line's closing brace, closed again.
void appendSlots(std::string &line, const Frame &frame) {
  if (!frame.hasSlots) return;
  line.pop_back();
  line.append(",\"").append(key::kSlots).append("\":[");
  bool first = true;
  for (const SlotPose &slot : frame.slots) {
    if (!first) line += ',';
    first = false;
    line.append("{\"").append(key::kIndex).append("\":");
    char digits[16];
    line.append(digits, std::to_chars(digits, digits + sizeof digits, slot.index).ptr);
    line.append(",\"").append(key::kMatrix).append("\":[");
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 4; ++c) {
        if (r + c > 0) line += ',';
        appendFloat(line, slot.matrix.m[r][c]);
      }
    }
    line.append("],\"").append(key::kValid).append(slot.valid ? "\":true}" : "\":false}");
  }
  line.append("]}");
}

}  // namespace

DeviceSet lostPoses(const Frame &frame) {
  DeviceSet lost = frame.invalid;
  for (uint32_t index : frame.lost) {
    if (index < kSlotCount) lost.set(index);
  }
  return lost;
}

Json frameJson(const Frame &frame) {
  Json left = nullptr, right = nullptr;
  for (const ControllerSample &controller : frame.controllers) {
    (controller.left ? left : right) = device(controller.device);
  }
  Json trackers = Json::array();
  for (const TrackerSample &tracker : frame.trackers) trackers.push_back(device(tracker.device));
  Json trigger = Json::array();
  for (const Pose &press : frame.presses) trigger.push_back(position(press));
  Json lost = Json::array();
  const DeviceSet lostSet = lostPoses(frame);
  for (uint32_t index = 0; index < kSlotCount; ++index) {
    if (lostSet.test(index)) lost.push_back(index);
  }

  return Json{{key::kFrame, frame.number},
              {key::kTime, number(frame.time)},
              {key::kConnected, frame.connected},
              {key::kLeft, std::move(left)},
              {key::kRight, std::move(right)},
              {key::kTrackers,
               {{key::kCount, frame.trackerCount},
                {key::kHighest, frame.highest},
                {key::kDevices, std::move(trackers)}}},
              {key::kDevices, devices(frame.devices)},
              {key::kTrigger, std::move(trigger)},
              {key::kLost, std::move(lost)}};
}

std::string frameJsonLine(const Frame &frame) {
  std::string line = frameJson(frame).dump();
  appendSlots(line, frame);
  return line;
}

std::string frameJsonLine(const Frame &frame, const StartAnchor &start) {
  std::string line = frameJsonLine(frame);
  const Json anchor = Json{
      {key::kUtc, start.utc}, {key::kClock, start.clock}, {key::kReading, number(start.reading)}};
  line.pop_back();
  line.append(",\"").append(key::kStart).append("\":").append(anchor.dump()).append("}");
  return line;
}

}  // namespace room_stream
