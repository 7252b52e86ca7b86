// How many events a frame takes off the runtime's queue. The exports answer
// an empty queue as they answer an event of another kind (three zeros), so
// the monitor cannot see when the queue is drained: each frame polls as often
// as the events a runtime sends over its period need.
#ifndef HALVEX_MONITOR_PRESS_BUDGET_H
#define HALVEX_MONITOR_PRESS_BUDGET_H

#include <cmath>
#include <cstdint>

namespace monitor {

// The events a second the monitor keeps up with at any rate: four times the
// 1024 the simulated runtime's queue holds, so a frame of a quarter second or
// longer takes a whole queue, everything a runtime holds back between two
// frames.
constexpr double kEventsPerSecond = 4096.0;
// At least this many a frame, for events that come at one moment (several
// buttons at once) at the highest rates.
constexpr uint32_t kMinPollsPerFrame = 16;
// The slowest rate the monitor runs at, in frames a second.
constexpr double kSlowestRate = 0.1;

// Polls a frame at `rate` frames a second: 16 at 1000 Hz, 46 at 90 Hz,
// 4096 at 1 Hz, 40960 at 0.1 Hz.
inline uint32_t pollsPerFrame(double rate) {
  const double polls = std::ceil(kEventsPerSecond / (rate >= kSlowestRate ? rate : kSlowestRate));
  return polls > kMinPollsPerFrame ? static_cast<uint32_t>(polls) : kMinPollsPerFrame;
}

}  // namespace monitor

#endif  // HALVEX_MONITOR_PRESS_BUDGET_H
