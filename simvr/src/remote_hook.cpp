#include "remote_hook.h"

#include "state.h"

#include <simvr_remote/remote_feed.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

namespace simvr {
namespace {

using namespace std::chrono_literals;
using remote::RemoteFeed;
using remote::RemoteFrame;

// A stream silent for longer than this serves every pose as invalid.
constexpr auto kStaleAfter = 250ms;
constexpr auto kFirstFrameWait = 2000ms;

void complain(const std::string &message) {
  std::fprintf(stderr, "simulated runtime: %s\n", message.c_str());
  std::fflush(stderr);
}

// What the animator works with, made once per connection.
struct Served {
  std::shared_ptr<RemoteFeed> feed;
  RemoteFrame frame;
  std::array<remote::PressPosition, kMaxPendingEvents> presses{};
  uint64_t serialsVersion = 0;
};

vr::VREvent_t pressEvent(vr::TrackedDeviceIndex_t device) {
  vr::VREvent_t event{};
  event.eventType = vr::VREvent_ButtonPress;
  event.trackedDeviceIndex = device;
  event.data.controller.button = vr::k_EButton_SteamVR_Trigger;
  return event;
}

vr::TrackedDevicePose_t pressPose(const remote::PressPosition &at) {
  vr::TrackedDevicePose_t pose{};
  pose.mDeviceToAbsoluteTracking = remote::matrixOf(at.x, at.y, at.z, 1.0, 0.0, 0.0, 0.0);
  pose.eTrackingResult = vr::TrackingResult_Running_OK;
  pose.bPoseIsValid = true;
  pose.bDeviceIsConnected = true;
  return pose;
}

// Runs before every call, under the state's lock: the latest frame as the
// slots, and the presses not yet queued.
void serve(Served &served) noexcept {
  std::chrono::steady_clock::time_point receivedAt;
  if (!served.feed->latest(served.frame, receivedAt)) return;
  const bool stale = std::chrono::steady_clock::now() - receivedAt > kStaleAfter;
  State &s = state();
  s.slots = served.frame.devices;
  served.feed->serials(served.serialsVersion, s.serialNumbers);
  if (stale) {
    for (DeviceState &slot : s.slots) slot.poseIsValid = false;
  }
  s.leftHand = served.frame.leftHand;
  s.rightHand = served.frame.rightHand;
  const vr::TrackedDeviceIndex_t device = s.rightHand < kDeviceCount  ? s.rightHand
                                          : s.leftHand < kDeviceCount ? s.leftHand
                                                                      : 0;
  const size_t taken =
      served.feed->takePresses(served.presses.data(), kMaxPendingEvents - s.events.size());
  for (size_t i = 0; i < taken; ++i)
    s.events.push(pressEvent(device), pressPose(served.presses[i]));
}

// One feed per process: a host that connects again keeps reading the stream
// it reads, and one that names another URL ends the old feed's thread.
struct CurrentFeed {
  std::mutex lock;  // apart from the state's: the exit handler takes only this
  std::shared_ptr<RemoteFeed> feed;
  std::string url;
  bool exitHandled = false;
};

CurrentFeed &currentFeed() {
  static CurrentFeed current;
  return current;
}

// The thread ends before the process does, so nothing of it runs while the
// process tears down (and leak checkers find no thread mid-read).
void finishAtExit() {
  CurrentFeed &current = currentFeed();
  std::lock_guard<std::mutex> lock(current.lock);
  if (current.feed) current.feed->finish();
}

}  // namespace

std::string remoteUrl(const std::string &sceneRemote) {
  const char *url = std::getenv("HALVEX_SIM_REMOTE");
  if (url != nullptr && *url != '\0') return url;
  return sceneRemote;
}

vr::EVRInitError startRemote(const std::string &url) {
  try {
    std::string error;
    std::optional<remote::RemoteUrl> parsed = remote::parseRemoteUrl(url, error);
    const std::string shown = remote::shownUrl(url);
    if (!parsed) {
      complain("remote " + shown + ": " + error);
      return vr::VRInitError_Init_InstallationCorrupt;
    }
    CurrentFeed &current = currentFeed();
    std::lock_guard<std::mutex> lock(current.lock);
    if (!current.exitHandled) {
      std::atexit(finishAtExit);
      current.exitHandled = true;
    }
    std::shared_ptr<RemoteFeed> &feed = current.feed;
    if (feed && current.url != url) {
      feed->finish();
      feed.reset();
    }
    if (!feed) {
      feed = RemoteFeed::start(std::move(*parsed), shown);
      current.url = url;
    }
    // A frame fresher than the staleness bound: one already held will do.
    const auto since = std::chrono::steady_clock::now() - kStaleAfter;
    const RemoteFeed::Outcome outcome = feed->waitForFrame(since, kFirstFrameWait);
    if (outcome != RemoteFeed::Outcome::Frame) {
      const std::string why = feed->lastError();
      complain(outcome == RemoteFeed::Outcome::Unauthorized
                   ? why
                   : "no frame from " + shown + " within 2 s" + (why.empty() ? "" : ": " + why));
      feed->finish();
      feed.reset();
      return vr::VRInitError_Init_NoServerForBackgroundApp;
    }
    clearEvents();
    for (uint32_t i = 0; i < kDeviceCount; ++i) setSerialNumber(i, "");
    auto served = std::make_shared<Served>();
    served->feed = feed;
    serve(*served);
    setAnimator([served](double) { serve(*served); });
    return vr::VRInitError_None;
  } catch (const std::exception &e) {
    complain(std::string("cannot read the remote room: ") + e.what());
    return vr::VRInitError_Init_InstallationCorrupt;
  }
}

}  // namespace simvr
