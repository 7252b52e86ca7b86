// The simulated runtime's one shared state, behind one lock. Recursive, so a
// scene's animator (run under the lock) can script the state it animates.
#ifndef SIMVR_STATE_H
#define SIMVR_STATE_H

#include <simvr/control.h>

#include <array>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace simvr {

class SimulatedSystem;

struct Connection {
  uint32_t id;
  std::chrono::steady_clock::time_point start;
  std::unique_ptr<SimulatedSystem> system;
  bool live;
  bool strict;  // HALVEX_SIM_STRICT was set when it was made
};

struct State {
  std::recursive_mutex lock;

  bool scripted = false;  // a test or tool drives the state; no scene at Init
  vr::EVRInitError initError = vr::VRInitError_None;
  bool offersSystemInterface = true;

  bool strict = false;  // set through the control API; survives reset()

  std::array<Slot, kSlotCount> slots{};
  std::array<std::string, kSlotCount> serialNumbers;  // empty: the default one
  vr::TrackedDeviceIndex_t leftHand = vr::k_unTrackedDeviceIndexInvalid;
  vr::TrackedDeviceIndex_t rightHand = vr::k_unTrackedDeviceIndexInvalid;
  std::deque<std::pair<vr::VREvent_t, vr::TrackedDevicePose_t>> events;
  Animator animator;

  bool callLogging = true;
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

// Runs the animator, if any, for the connection that serves a call.
void animate(State &s, const Connection &connection);

}  // namespace simvr

#endif  // SIMVR_STATE_H
