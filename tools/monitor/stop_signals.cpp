#include "stop_signals.h"

#include <signal.h>

#include <algorithm>
#include <thread>

namespace monitor {
namespace {

volatile sig_atomic_t g_stop = 0;

void requestStop(int) { g_stop = 1; }

}  // namespace

void watchStopSignals() {
  struct sigaction action {};
  action.sa_handler = requestStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A closed pipe ends the run like Ctrl-C, so the CSV and scratch directory are tidied.
  signal(SIGPIPE, SIG_IGN);
}

bool stopRequested() { return g_stop != 0; }

void sleepUntil(std::chrono::steady_clock::time_point deadline) {
  const auto step = std::chrono::milliseconds(50);
  while (!stopRequested()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(deadline - now, step));
  }
}

}  // namespace monitor
