#include "frame_json.h"

#include <cmath>

namespace monitor {
namespace {

using Json = nlohmann::ordered_json;

// JSON has no NaN or infinity; null says "no number" in every reader.
Json number(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

Json position(const Pose &p) {
  return Json{{"x", number(p.x)}, {"y", number(p.y)}, {"z", number(p.z)}};
}

Json device(const DeviceSample &sample) {
  const Pose &p = sample.pose;
  return Json{{"index", sample.index}, {"x", number(p.x)},   {"y", number(p.y)},
              {"z", number(p.z)},      {"qw", number(p.qw)}, {"qx", number(p.qx)},
              {"qy", number(p.qy)},    {"qz", number(p.qz)}};
}

Json devices(const std::vector<DeviceSample> &samples) {
  Json list = Json::array();
  for (const DeviceSample &sample : samples) list.push_back(device(sample));
  return list;
}

}  // namespace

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

  return Json{{"frame", frame.number},
              {"time", number(frame.time)},
              {"connected", frame.connected},
              {"left", std::move(left)},
              {"right", std::move(right)},
              {"trackers",
               {{"count", frame.trackerCount},
                {"highest", frame.highest},
                {"devices", std::move(trackers)}}},
              {"devices", devices(frame.devices)},
              {"trigger", std::move(trigger)},
              {"lost", std::move(lost)}};
}

std::string frameJsonLine(const Frame &frame) { return frameJson(frame).dump(); }

}  // namespace monitor
