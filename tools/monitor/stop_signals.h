// Ctrl-C, SIGTERM and a closed pipe end the run between frames, never in the middle of one.
#ifndef HALVEX_MONITOR_STOP_SIGNALS_H
#define HALVEX_MONITOR_STOP_SIGNALS_H

#include <chrono>

namespace monitor {

void watchStopSignals();

bool stopRequested();

// Sleeps in short steps, so a stop ends even a slow rate promptly.
void sleepUntil(std::chrono::steady_clock::time_point deadline);

}  // namespace monitor

#endif  // HALVEX_MONITOR_STOP_SIGNALS_H
