#include <simvr_scene/scene_engine.h>

#include <simvr_scene/event_stream.h>
#include <simvr_scene/keyframe_stream.h>
#include <simvr_scene/motion.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

namespace simvr::scene {

SceneEngine::SceneEngine(Scene scene) : scene_(std::move(scene)), from_(scene_.from) {
  prepared_.reserve(scene_.devices.size());
  motions_.reserve(scene_.devices.size());
  presenceVaries_ = !scene_.leftHandChanges.empty() || !scene_.rightHandChanges.empty();
  for (const Device &device : scene_.devices) {
    prepared_.push_back(Prepared{device.index, prepare(device.poseLost), 0});
    motions_.push_back(prepare(device.motion));
    if (!device.present.empty()) devicesComeAndGo_ = true;
    if (!device.poseLost.empty()) posesGetLost_ = true;
  }
  presenceVaries_ = presenceVaries_ || devicesComeAndGo_;
  // A long recording's buffers: three blocks for each different start the
  // scene's devices replay it from (a few at most; more share them).
  std::map<KeyframeStream *, std::set<std::tuple<double, double, bool>>> views;
  for (const PreparedMotion &m : motions_) {
    // Without a loop the length does not move a device's time.
    if (m.stream) views[m.stream.get()].emplace(m.start, m.loop ? m.length : 0.0, m.loop);
  }
  constexpr size_t kMostViews = 4;
  for (const auto &[stream, starts] : views) {
    // One more for the poses of events, taken at their own times.
    const bool events = !scene_.events.empty() || scene_.eventStream;
    stream->reserveViews(std::min(starts.size(), kMostViews) + (events ? 1 : 0));
  }
  for (uint32_t i = 0; i < motions_.size(); ++i) {
    if (motions_[i].fixed) {
      fixedDevices_.push_back(i);
    } else {
      movingMotions_.push_back(motions_[i]);
      movingDevices_.push_back(i);
    }
  }
  for (uint32_t i = 0; i < scene_.devices.size(); ++i) positionOf_[scene_.devices[i].index] = i;
  if (scene_.eventStream) scene_.eventStream->seek(from_);
  deviceOfEvent_.reserve(scene_.events.size());
  upcoming_.reserve(scene_.events.size());
  for (uint32_t i = 0; i < scene_.events.size(); ++i) {
    const Event &e = scene_.events[i];
    // The parser lets events name only devices of the scene.
    const auto device = std::find_if(scene_.devices.begin(), scene_.devices.end(),
                                     [&e](const Device &d) { return d.index == e.device; });
    deviceOfEvent_.push_back(static_cast<uint32_t>(device - scene_.devices.begin()));
    // Played from `from` on: the first occurrence due then or later.
    uint64_t occurrence = 0;
    if (e.time < from_) {
      if (e.every <= 0.0) continue;
      occurrence = static_cast<uint64_t>(std::ceil((from_ - e.time) / e.every));
    }
    upcoming_.push_back(Upcoming{occurrenceTime(e, occurrence), occurrence, i});
  }
  std::make_heap(upcoming_.begin(), upcoming_.end(), later);
  due_.reserve(kMaxEventsPerLook);
}

bool SceneEngine::later(const Upcoming &a, const Upcoming &b) {
  return a.time != b.time ? a.time > b.time : a.event > b.event;
}

double SceneEngine::occurrenceTime(const Event &e, uint64_t occurrence) const {
  return e.time + static_cast<double>(occurrence) * e.every;
}

vr::TrackedDevicePose_t SceneEngine::poseOf(size_t device, double seconds) const noexcept {
  vr::TrackedDevicePose_t pose{};
  pose.mDeviceToAbsoluteTracking = matrixAt(motions_[device], seconds);
  pose.eTrackingResult = vr::TrackingResult_Running_OK;
  pose.bPoseIsValid = poseValidAt(prepared_[device].lost, seconds);
  pose.bDeviceIsConnected = true;
  return pose;
}

void SceneEngine::writePresence(double seconds, DeviceStates &states,
                                vr::TrackedDeviceIndex_t &leftHand,
                                vr::TrackedDeviceIndex_t &rightHand) const noexcept {
  seconds += from_;
  leftHand = vr::k_unTrackedDeviceIndexInvalid;
  rightHand = vr::k_unTrackedDeviceIndexInvalid;
  for (const Device &device : scene_.devices) {
    DeviceState &state = states[device.index];
    if (!presentAt(device.present, seconds)) {
      state = DeviceState{};  // an empty slot
      continue;
    }
    state.deviceClass = device.deviceClass;
    state.connected = true;
    if (device.role == vr::TrackedControllerRole_LeftHand) leftHand = device.index;
    if (device.role == vr::TrackedControllerRole_RightHand) rightHand = device.index;
  }
  leftHand = holderAt(scene_.leftHandChanges, seconds, leftHand);
  rightHand = holderAt(scene_.rightHandChanges, seconds, rightHand);
  // A hand held by a device that is not there is held by none.
  for (vr::TrackedDeviceIndex_t *hand : {&leftHand, &rightHand}) {
    if (*hand < kDeviceCount && !states[*hand].connected) {
      *hand = vr::k_unTrackedDeviceIndexInvalid;
    }
  }
}

template <typename Use>
void SceneEngine::forEachMatrix(const std::vector<PreparedMotion> &motions, double seconds,
                                Use use) noexcept {
  std::array<vr::HmdMatrix34_t, kDeviceCount> matrices;
  for (size_t begin = 0; begin < motions.size(); begin += matrices.size()) {
    const size_t count = std::min(matrices.size(), motions.size() - begin);
    matricesAt(motions.data() + begin, count, seconds, matrices.data());
    for (size_t i = 0; i < count; ++i) use(begin + i, matrices[i]);
  }
}

void SceneEngine::writePoses(double seconds, DeviceStates &states) noexcept {
  seconds += from_;
  if (devicesComeAndGo_) {
    forEachMatrix(motions_, seconds, [&](size_t i, const vr::HmdMatrix34_t &matrix) {
      Prepared &device = prepared_[i];
      DeviceState &state = states[device.index];
      // An empty slot keeps no pose.
      if (!presentAt(scene_.devices[i].present, seconds)) {
        state.pose = vr::HmdMatrix34_t{};
        state.poseIsValid = false;
        return;
      }
      state.pose = matrix;
      state.poseIsValid = poseValidAt(device.lost, seconds, device.lossHint);
    });
    return;
  }
  // Every device is there all the time: the fixed ones' matrices copied,
  // the moving ones' evaluated together.
  for (const uint32_t i : fixedDevices_) states[prepared_[i].index].pose = motions_[i].matrix;
  forEachMatrix(movingMotions_, seconds, [&](size_t k, const vr::HmdMatrix34_t &matrix) {
    states[prepared_[movingDevices_[k]].index].pose = matrix;
  });
  if (posesGetLost_) {
    for (Prepared &device : prepared_) {
      states[device.index].poseIsValid = poseValidAt(device.lost, seconds, device.lossHint);
    }
  } else {
    for (const Prepared &device : prepared_) states[device.index].poseIsValid = true;
  }
}

Frame SceneEngine::frameAt(double seconds) const noexcept {
  Frame frame;
  writePresence(seconds, frame.devices, frame.leftHand, frame.rightHand);
  seconds += from_;
  forEachMatrix(motions_, seconds, [&](size_t i, const vr::HmdMatrix34_t &matrix) {
    const Prepared &device = prepared_[i];
    if (!presentAt(scene_.devices[i].present, seconds)) return;  // an empty slot
    DeviceState &state = frame.devices[device.index];
    state.pose = matrix;
    state.poseIsValid = poseValidAt(device.lost, seconds);
  });
  return frame;
}

DueEvent SceneEngine::dueEvent(const Event &e, double time, double seconds, uint32_t sceneEvent,
                               size_t device) const noexcept {
  DueEvent d{};
  d.time = time - from_;
  d.event.eventType = static_cast<uint32_t>(e.type);
  d.event.trackedDeviceIndex = e.device;
  d.event.eventAgeSeconds = static_cast<float>(seconds - time);
  d.event.data.controller.button = static_cast<uint32_t>(e.button);
  d.pose = poseOf(device, time);
  if (e.position) {
    vr::HmdMatrix34_t &m = d.pose.mDeviceToAbsoluteTracking;
    m.m[0][3] = static_cast<float>(e.position->x);
    m.m[1][3] = static_cast<float>(e.position->y);
    m.m[2][3] = static_cast<float>(e.position->z);
  }
  d.sceneEvent = sceneEvent;
  return d;
}

const std::vector<DueEvent> &SceneEngine::takeDueEvents(double seconds, size_t room) noexcept {
  seconds += from_;
  due_.clear();
  room = std::min(room, due_.capacity());
  // Each step hands out one occurrence: a look costs what it hands out,
  // whatever the scene holds.
  while (due_.size() < room) {
    const bool listedDue = !upcoming_.empty() && upcoming_.front().time <= seconds;
    uint64_t ordinal = 0;
    const Event *streamed = scene_.eventStream ? scene_.eventStream->peek(ordinal) : nullptr;
    const bool streamedDue = streamed != nullptr && streamed->time <= seconds;
    if (!listedDue && !streamedDue) break;
    // Of events due at one time, those the scene lists come first.
    if (streamedDue && (!listedDue || streamed->time < upcoming_.front().time)) {
      const uint64_t place = scene_.events.size() + ordinal;
      due_.push_back(dueEvent(*streamed, streamed->time, seconds,
                              static_cast<uint32_t>(std::min<uint64_t>(place, UINT32_MAX)),
                              positionOf_[streamed->device]));
      scene_.eventStream->pop();
      continue;
    }
    std::pop_heap(upcoming_.begin(), upcoming_.end(), later);
    Upcoming &next = upcoming_.back();
    const Event &e = scene_.events[next.event];
    if (e.every > 0.0) {
      // Too far behind: on to the latest kMaxCatchUp occurrences.
      const auto last = static_cast<uint64_t>(std::floor((seconds - e.time) / e.every));
      if (last >= kMaxCatchUp && next.occurrence < last + 1 - kMaxCatchUp) {
        next.occurrence = last + 1 - kMaxCatchUp;
        next.time = std::min(occurrenceTime(e, next.occurrence), seconds);
      }
    }
    due_.push_back(dueEvent(e, next.time, seconds, next.event, deviceOfEvent_[next.event]));
    if (e.every > 0.0) {
      ++next.occurrence;
      next.time = occurrenceTime(e, next.occurrence);
      std::push_heap(upcoming_.begin(), upcoming_.end(), later);
    } else {
      upcoming_.pop_back();  // a one-time event is done
    }
  }
  // An event moved on may have jumped ahead of others: oldest first again,
  // ties in the scene's order. Sorting in place allocates nothing.
  const auto older = [](const DueEvent &a, const DueEvent &b) {
    return a.time != b.time ? a.time < b.time : a.sceneEvent < b.sceneEvent;
  };
  if (!std::is_sorted(due_.begin(), due_.end(), older)) {
    std::sort(due_.begin(), due_.end(), older);
  }
  return due_;
}

}  // namespace simvr::scene
