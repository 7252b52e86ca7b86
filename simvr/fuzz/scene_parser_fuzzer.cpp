// Feeds arbitrary bytes to the scene parser, and runs every scene it accepts
// in the scene engine over time. Input: scene JSON, optionally followed by a
// line "@@@@" and the text every keyframe file reads as, so the CSV reader is
// fuzzed behind the parser. A finding is a crash, a sanitizer report, an
// exception out of parseScene, or an engine that serves a pose that is not
// finite, a device off its times, a hand held by a device that is not there,
// states a runtime keeps (writePresence and writePoses, which resume their
// searches where the last call left them) that differ from a fresh frame's, or
// events beyond what a look may hand out, late, or out of order.
#include <simvr_scene/scene_engine.h>
#include <simvr_scene/scene_parser.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_checks.h"

namespace {

using simvr::scene::DueEvent;
using simvr::scene::kDeviceCount;
using simvr::scene::SceneEngine;

using fuzz_checks::finite;

constexpr fuzz_checks::Finding finding{"scene engine"};

// Whether a device of the scene is in its slot at `seconds`.
using Presence = std::vector<simvr::scene::PresentInterval>;
bool there(const Presence &present, double seconds) {
  if (present.empty()) return true;
  for (const simvr::scene::PresentInterval &interval : present) {
    if (interval.from <= seconds && seconds < interval.to) return true;
  }
  return false;
}

// Looks at moments and with room that the input's bytes choose, from the
// first call after connecting to long after. `inScene` says which device
// indices the scene has, `presence` when each is there in the scene's time,
// which runs `from` ahead of the engine's.
void drive(SceneEngine &engine, const bool (&inScene)[kDeviceCount],
           const Presence (&presence)[kDeviceCount], double from, std::string_view input) {
  static constexpr double kSteps[] = {0.0, 1e-4, 1e-3, 0.0167, 0.5, 3.0, 250.0, 1e5};
  static constexpr size_t kRooms[] = {0, 1, 7, SceneEngine::kMaxEventsPerLook};
  double seconds = 0.0;
  simvr::scene::DeviceStates kept{};
  vr::TrackedDeviceIndex_t keptLeft = vr::k_unTrackedDeviceIndexInvalid;
  vr::TrackedDeviceIndex_t keptRight = vr::k_unTrackedDeviceIndexInvalid;
  for (size_t look = 0; look < 48; ++look) {
    const auto byte = static_cast<unsigned char>(input.empty() ? 0 : input[look % input.size()]);
    seconds += kSteps[(byte + look) % std::size(kSteps)];
    const simvr::scene::Frame frame = engine.frameAt(seconds);
    for (uint32_t i = 0; i < kDeviceCount; ++i) {
      const bool expected = inScene[i] && there(presence[i], seconds + from);
      if (frame.devices[i].connected != expected) finding("a device came or went off its times");
      if (!finite(frame.devices[i].pose)) finding("a pose that is not finite");
    }
    for (vr::TrackedDeviceIndex_t hand : {frame.leftHand, frame.rightHand}) {
      if (hand == vr::k_unTrackedDeviceIndexInvalid) continue;
      if (hand >= kDeviceCount || !frame.devices[hand].connected) {
        finding("a hand held by a device that is not there");
      }
      if (frame.devices[hand].deviceClass != vr::TrackedDeviceClass_Controller) {
        finding("a hand held by a device that is no controller");
      }
    }
    if (engine.presenceVaries() || look == 0) {
      engine.writePresence(seconds, kept, keptLeft, keptRight);
    }
    engine.writePoses(seconds, kept);
    if (keptLeft != frame.leftHand || keptRight != frame.rightHand) {
      finding("kept hands that differ from the frame's");
    }
    for (uint32_t i = 0; i < kDeviceCount; ++i) {
      if (!inScene[i]) continue;
      if (kept[i].connected != frame.devices[i].connected ||
          kept[i].deviceClass != frame.devices[i].deviceClass ||
          kept[i].poseIsValid != frame.devices[i].poseIsValid ||
          std::memcmp(&kept[i].pose, &frame.devices[i].pose, sizeof(vr::HmdMatrix34_t)) != 0)
        finding("kept states that differ from the frame's");
    }
    const size_t room = kRooms[(byte >> 3) % std::size(kRooms)];
    const std::vector<DueEvent> &due = engine.takeDueEvents(seconds, room);
    if (due.size() > room) finding("more events than the room of the look");
    for (size_t i = 0; i < due.size(); ++i) {
      const DueEvent &d = due[i];
      if (!(d.time >= 0.0 && d.time <= seconds)) finding("an event handed out before it is due");
      if (!(d.event.eventAgeSeconds >= 0.0f)) finding("an event of negative age");
      if (d.event.trackedDeviceIndex >= kDeviceCount || !inScene[d.event.trackedDeviceIndex])
        finding("an event of a device not in the scene");
      if (!finite(d.pose.mDeviceToAbsoluteTracking)) finding("an event pose that is not finite");
      if (i > 0 && (d.time < due[i - 1].time ||
                    (d.time == due[i - 1].time && d.sceneEvent <= due[i - 1].sceneEvent)))
        finding("events of one look out of order");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view input(reinterpret_cast<const char *>(data), size);
  const fuzz_checks::TwoParts parts = fuzz_checks::splitInput(input);
  const std::string_view json = parts.first;
  const std::string csv(parts.second.value_or(std::string_view{}));
  const simvr::scene::FileReader reader = [&csv](const std::string &path, std::string &contents,
                                                 std::string &error) {
    if (path == "scenes/missing.csv") {
      error = "No such file or directory";
      return false;
    }
    contents = csv;
    return true;
  };
  simvr::scene::ParseResult result = simvr::scene::parseScene(json, "fuzz.json", "scenes", reader);
  // Exactly one of a scene and a message.
  if (result.scene.has_value() == !result.error.empty()) std::abort();
  if (result.scene) {
    bool inScene[kDeviceCount] = {};
    Presence presence[kDeviceCount];
    for (const simvr::scene::Device &device : result.scene->devices) {
      inScene[device.index] = true;
      presence[device.index] = device.present;
    }
    const double from = result.scene->from;
    SceneEngine engine(std::move(*result.scene));
    drive(engine, inScene, presence, from, input);
  }
  return 0;
}
