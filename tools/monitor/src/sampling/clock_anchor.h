// The two clocks a run's times line up with: every time the monitor writes
// counts seconds on the monotonic clock from the run's start, and an anchor
// says which UTC time and which reading of that clock an instant had.
#ifndef HALVEX_MONITOR_CLOCK_ANCHOR_H
#define HALVEX_MONITOR_CLOCK_ANCHOR_H

#include <room_stream/frame_writer.h>

#include <chrono>
#include <string>

namespace monitor {

using MonotonicClock = std::chrono::steady_clock;

// The clock MonotonicClock reads: "CLOCK_MONOTONIC", "QueryPerformanceCounter".
const char *monotonicClockName();

struct ClockAnchor {
  MonotonicClock::time_point monotonic{};
  std::chrono::system_clock::time_point utc{};
};

// UTC between two monotonic readings, the pair whose two readings lie
// closest of a few tries; the monotonic reading is their middle.
ClockAnchor readClockAnchor();

// "2027-01-04T15:34:31.123456Z"
std::string utcText(std::chrono::system_clock::time_point utc);

// The monotonic reading in seconds, to the nanosecond: "12345.678901234".
std::string readingText(MonotonicClock::time_point reading);

// One line's worth, for a comment or a description:
// "start utc=2027-01-04T15:34:31.123456Z clock=CLOCK_MONOTONIC
// reading=12345.678901234 time=0.000000", `time` being the anchor's instant
// in seconds since `origin`, as the run's times count.
std::string anchorText(const char *which, const ClockAnchor &anchor,
                       MonotonicClock::time_point origin);

// The anchor as the room stream's first --json line names it: its UTC text,
// the clock's name and the reading in seconds.
room_stream::StartAnchor startAnchorOf(const ClockAnchor &anchor);

}  // namespace monitor

#endif  // HALVEX_MONITOR_CLOCK_ANCHOR_H
