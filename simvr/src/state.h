// The simulated runtime's one shared state, behind one lock. Recursive, so a
// scene's animator (run under the lock) can script the state it animates.
#ifndef SIMVR_STATE_H
#define SIMVR_STATE_H

#include <simvr/control.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace simvr {

class SimulatedSystem;
namespace scene {
class SceneEngine;
}

struct Connection {
  uint32_t id;
  std::chrono::steady_clock::time_point start;
  std::unique_ptr<SimulatedSystem> system;
  bool strict;  // HALVEX_SIM_STRICT was set when it was made
};

// The events waiting to be polled, at most kMaxPendingEvents, in storage of
// their own: queueing never allocates.
class EventQueue {
 public:
  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  bool full() const { return size_ == kMaxPendingEvents; }
  // False, and nothing queued, when full.
  bool push(const vr::VREvent_t &event, const vr::TrackedDevicePose_t &pose);
  const vr::VREvent_t &frontEvent() const { return events_[head_]; }
  const vr::TrackedDevicePose_t &frontPose() const { return poses_[head_]; }
  void pop();
  void clear() { head_ = size_ = 0; }

 private:
  std::array<vr::VREvent_t, kMaxPendingEvents> events_{};
  std::array<vr::TrackedDevicePose_t, kMaxPendingEvents> poses_{};
  size_t head_ = 0;
  size_t size_ = 0;
};

struct State {
  std::recursive_mutex lock;

  bool scripted = false;  // a test or tool drives the state; no scene at Init
  vr::EVRInitError initError = vr::VRInitError_None;
  bool offersSystemInterface = true;

  bool strict = false;  // set through the control API; survives reset()

  std::array<DeviceState, kDeviceCount> slots{};
  std::array<std::string, kDeviceCount> serialNumbers;  // empty: the default one
  vr::TrackedDeviceIndex_t leftHand = vr::k_unTrackedDeviceIndexInvalid;
  vr::TrackedDeviceIndex_t rightHand = vr::k_unTrackedDeviceIndexInvalid;
  EventQueue events;
  // Shared, so a call that runs it keeps it alive while the animator itself
  // replaces or removes it.
  std::shared_ptr<const Animator> animator;
  // The scene a connection started, when no animator has replaced it. It
  // never calls back into the state, so a call uses it without a copy.
  std::shared_ptr<scene::SceneEngine> scene;

  bool callLogging = false;
  std::vector<Call> calls;
  Counters counters{};
  std::vector<InitRecord> inits;

  // Every connection ever made, also across reset(): a client may still hold
  // an ended connection's interface, and a call on it must not touch freed
  // memory. A deque keeps `current` valid as connections are added.
  std::deque<Connection> connections;
  Connection *current = nullptr;
  uint32_t connectionsSinceReset = 0;  // ids count from 1 again after reset()
};

State &state();

using Lock = std::lock_guard<std::recursive_mutex>;

// What a call reads of the state, so a scene works out only that.
enum class Reads {
  Events,    // the event queue
  Presence,  // classes, connection and roles, and the events
  Poses,     // all of it
};

// Runs the animator, if any, for the connection that serves a call; or
// brings up to the call's time what it reads of the scene, if one runs.
void animate(State &s, const Connection &connection, Reads reads);

}  // namespace simvr

#endif  // SIMVR_STATE_H
