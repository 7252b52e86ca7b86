#include "scene_hook.h"

#include "remote_hook.h"
#include "state.h"

#include <simvr_scene/default_scene.h>
#include <simvr_scene/scene_engine.h>
#include <simvr_scene/scene_files.h>

#include <number_text/number_text.h>
#include <recording_format/replay_limits.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace simvr {
namespace {

// HALVEX_SIM_FROM, when set, plays the scene from that many seconds in, in
// place of the scene's own "from".
bool applyStart(scene::ParseResult &result) {
  const char *from = std::getenv("HALVEX_SIM_FROM");
  if (from == nullptr || *from == '\0' || !result.scene) return true;
  double seconds = 0.0;
  if (!number_text::parseDecimal(from, seconds) || !std::isfinite(seconds) || !(seconds >= 0.0) ||
      seconds > replay_limits::kMaxSeconds) {
    result.scene.reset();
    result.error = "HALVEX_SIM_FROM is not a time in seconds from 0 to " +
                   replay_limits::limitText(replay_limits::kMaxSeconds);
    return false;
  }
  result.scene->from = seconds;
  return true;
}

scene::ParseResult readScene() {
  const char *path = std::getenv("HALVEX_SIM_SCENE");
  scene::ParseResult result =
      path == nullptr || *path == '\0' ? scene::defaultScene() : scene::loadSceneFile(path);
  applyStart(result);
  return result;
}

static_assert(scene::SceneEngine::kMaxEventsPerLook >= kMaxPendingEvents,
              "one look can fill the whole event queue");

}  // namespace

void serveScene(State &s, scene::SceneEngine &engine, double seconds, Reads reads) noexcept {
  // Only what fits in the queue is taken; the rest waits for room.
  for (const scene::DueEvent &due :
       engine.takeDueEvents(seconds, kMaxPendingEvents - s.events.size())) {
    s.events.push(due.event, due.pose);
  }
  if (reads == Reads::Events) return;
  if (engine.presenceVaries()) engine.writePresence(seconds, s.slots, s.leftHand, s.rightHand);
  if (reads == Reads::Poses) engine.writePoses(seconds, s.slots);
}

vr::EVRInitError startScene() {
  const std::string remote = remoteUrl("");
  if (!remote.empty()) return startRemote(remote);
  try {
    scene::ParseResult result = readScene();
    if (!result.scene) {
      std::fprintf(stderr, "simulated runtime: %s\n", result.error.c_str());
      std::fflush(stderr);
      return vr::VRInitError_Init_InstallationCorrupt;
    }
    // A scene that refuses connections serves nothing.
    if (result.scene->refusal != vr::VRInitError_None) return result.scene->refusal;
    if (!result.scene->remote.empty()) return startRemote(result.scene->remote);
    // Nothing of an earlier connection's scene stays behind.
    clearEvents();
    for (uint32_t i = 0; i < kDeviceCount; ++i) setSerialNumber(i, "");
    for (const scene::Device &device : result.scene->devices) {
      setSerialNumber(device.index, device.label);
    }
    auto engine = std::make_shared<scene::SceneEngine>(std::move(*result.scene));
    // The scene replaces whatever animated the state before; the slots it has
    // no device in stay empty.
    setAnimator(nullptr);
    State &s = state();
    s.slots.fill(DeviceState{});
    engine->writePresence(0.0, s.slots, s.leftHand, s.rightHand);
    serveScene(s, *engine, 0.0, Reads::Poses);
    s.scene = std::move(engine);
    return vr::VRInitError_None;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "simulated runtime: cannot start the scene: %s\n", e.what());
    std::fflush(stderr);
    return vr::VRInitError_Init_InstallationCorrupt;
  }
}

}  // namespace simvr
