// The scripting and observation side of the simulated runtime.
#include "scene_hook.h"
#include "simulated_system.h"
#include "state.h"

#include <simvr_scene/scene_engine.h>

#include <stdexcept>

namespace simvr {

State &state() {
  static State s;
  return s;
}

bool EventQueue::push(const vr::VREvent_t &event, const vr::TrackedDevicePose_t &pose) {
  if (full()) return false;
  const size_t slot = (head_ + size_) % kMaxPendingEvents;
  events_[slot] = event;
  poses_[slot] = pose;
  ++size_;
  return true;
}

void EventQueue::pop() {
  if (empty()) return;
  head_ = (head_ + 1) % kMaxPendingEvents;
  --size_;
}

namespace {

double secondsSince(const Connection &connection) {
  const std::chrono::duration<double> since = std::chrono::steady_clock::now() - connection.start;
  return since.count();
}

}  // namespace

void animate(State &s, const Connection &connection, Reads reads) {
  if (s.scene) {
    serveScene(s, *s.scene, secondsSince(connection), reads);
    return;
  }
  if (!s.animator || !*s.animator) return;
  // A copy of the pointer: the animator may call reset() or setAnimator().
  const std::shared_ptr<const Animator> animator = s.animator;
  (*animator)(secondsSince(connection));
}

vr::HmdMatrix34_t poseMatrix(const float (&rotation)[3][3], float x, float y, float z) {
  vr::HmdMatrix34_t m{};
  const float position[3] = {x, y, z};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m.m[r][c] = rotation[r][c];
    m.m[r][3] = position[r];
  }
  return m;
}

DeviceState deviceSlot(vr::ETrackedDeviceClass deviceClass, const vr::HmdMatrix34_t &pose,
                       bool poseIsValid) {
  DeviceState slot;
  slot.deviceClass = deviceClass;
  slot.pose = pose;
  slot.poseIsValid = poseIsValid;
  slot.connected = true;
  return slot;
}

void reset() {
  std::shared_ptr<const Animator> previous;
  std::shared_ptr<scene::SceneEngine> previousScene;
  State &s = state();
  Lock lock(s.lock);
  previous.swap(s.animator);
  previousScene.swap(s.scene);
  s.scripted = true;
  s.initError = vr::VRInitError_None;
  s.offersSystemInterface = true;
  s.slots.fill(DeviceState{});
  for (std::string &serial : s.serialNumbers) serial.clear();
  s.leftHand = vr::k_unTrackedDeviceIndexInvalid;
  s.rightHand = vr::k_unTrackedDeviceIndexInvalid;
  s.events.clear();
  s.callLogging = false;
  s.calls.clear();
  s.counters = Counters{};
  s.inits.clear();
  s.current = nullptr;
  s.connectionsSinceReset = 0;
}

void releaseScriptControl() {
  State &s = state();
  Lock lock(s.lock);
  s.scripted = false;
}

void setStrictMode(bool strict) {
  State &s = state();
  Lock lock(s.lock);
  s.strict = strict;
}

void setInitError(vr::EVRInitError error) {
  State &s = state();
  Lock lock(s.lock);
  s.initError = error;
}

void setOffersSystemInterface(bool offered) {
  State &s = state();
  Lock lock(s.lock);
  s.offersSystemInterface = offered;
}

void setSlot(uint32_t index, const DeviceState &slot) {
  State &s = state();
  Lock lock(s.lock);
  s.slots.at(index) = slot;
}

void setPose(uint32_t index, const vr::HmdMatrix34_t &pose) {
  State &s = state();
  Lock lock(s.lock);
  s.slots.at(index).pose = pose;
}

void setSerialNumber(uint32_t index, const std::string &serial) {
  State &s = state();
  Lock lock(s.lock);
  if (serial.size() >= vr::k_unMaxPropertyStringSize) {
    throw std::length_error("simvr::setSerialNumber: a serial number must fit in 32 KiB");
  }
  s.serialNumbers.at(index) = serial;
}

void setRole(vr::ETrackedControllerRole role, vr::TrackedDeviceIndex_t index) {
  State &s = state();
  Lock lock(s.lock);
  if (role == vr::TrackedControllerRole_LeftHand) s.leftHand = index;
  if (role == vr::TrackedControllerRole_RightHand) s.rightHand = index;
}

bool pushEvent(const vr::VREvent_t &event, const vr::TrackedDevicePose_t &pose) {
  State &s = state();
  Lock lock(s.lock);
  return s.events.push(event, pose);
}

size_t pendingEvents() {
  State &s = state();
  Lock lock(s.lock);
  return s.events.size();
}

void clearEvents() {
  State &s = state();
  Lock lock(s.lock);
  s.events.clear();
}

void setAnimator(Animator animator) {
  std::shared_ptr<const Animator> shared;
  if (animator) shared = std::make_shared<const Animator>(std::move(animator));
  std::shared_ptr<scene::SceneEngine> previousScene;
  State &s = state();
  Lock lock(s.lock);
  // The animator (or scene) replaced is released after the lock, unless a
  // call is still running it.
  shared.swap(s.animator);
  previousScene.swap(s.scene);
}

std::vector<Call> calls() {
  State &s = state();
  Lock lock(s.lock);
  return s.calls;
}

void clearCalls() {
  State &s = state();
  Lock lock(s.lock);
  s.calls.clear();
}

void setCallLogging(bool enabled) {
  State &s = state();
  Lock lock(s.lock);
  s.callLogging = enabled;
}

Counters counters() {
  State &s = state();
  Lock lock(s.lock);
  return s.counters;
}

std::vector<InitRecord> inits() {
  State &s = state();
  Lock lock(s.lock);
  return s.inits;
}

uint32_t currentConnection() {
  State &s = state();
  Lock lock(s.lock);
  return s.current != nullptr ? s.current->id : 0;
}

}  // namespace simvr
