// The console's control events as the run loop's stop requests: Ctrl-C,
// Ctrl-Break and the console window closed (or the user logging off, or the
// system shutting down). The handler, which Windows runs on a thread of its
// own, notes the request and wakes the loop, or its wait for a write to
// standard output, which then gives up on the write; for the console closed
// it then waits for the monitor to put everything in order, since Windows
// ends the process as soon as the handler returns. There is no Ctrl-Z and no
// resize event: the table follows the window's size at each frame.
#include "platform/run_signals.h"

#include <windows.h>

#include <atomic>
#include <climits>
#include <cstdlib>

namespace monitor {
namespace {

// Stop requests so far: a stop is requested once there is one, and a wait
// tells a new one from those before it.
std::atomic<int> g_stops{0};
HANDLE g_wake = nullptr;      // set by the handler: a wait in progress ends at once
HANDLE g_stopped = nullptr;   // set at each stop too, for a wait beside another event
HANDLE g_finished = nullptr;  // set when the process exits normally

// Windows gives a handler of a closing console 5 s before it ends the process.
constexpr DWORD kTidyingTime = 4500;

void noteStop() {
  if (g_stops.load() < INT_MAX) ++g_stops;
  if (g_wake != nullptr) SetEvent(g_wake);
  if (g_stopped != nullptr) SetEvent(g_stopped);
}

BOOL WINAPI onControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      noteStop();
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      noteStop();
      if (g_finished != nullptr) WaitForSingleObject(g_finished, kTidyingTime);
      return TRUE;
    default:
      return FALSE;
  }
}

void noteFinished() {
  if (g_finished != nullptr) SetEvent(g_finished);
}

}  // namespace

void watchStopSignals() {
  if (g_wake == nullptr) {
    g_wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    g_stopped = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    g_finished = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atexit(noteFinished);
    SetConsoleCtrlHandler(onControl, TRUE);
  }
}

void ignoreBrokenPipe() {}  // a closed pipe is a failed write on Windows anyway

bool stopRequested() { return g_stops.load() > 0; }

int stopsSoFar() { return g_stops.load(); }

bool waitForEventOrStop(void *event, int stopsBefore) {
  const HANDLE both[] = {static_cast<HANDLE>(event), g_stopped};
  while (g_stops.load() <= stopsBefore) {
    if (g_stopped == nullptr) return WaitForSingleObject(both[0], INFINITE) == WAIT_OBJECT_0;
    // A stop noted before the wait began leaves its event set: none is missed.
    // Set by an earlier stop, it only makes the count be read again.
    const DWORD woken = WaitForMultipleObjects(2, both, FALSE, INFINITE);
    if (woken == WAIT_OBJECT_0) return true;
    if (woken != WAIT_OBJECT_0 + 1) return WaitForSingleObject(both[0], INFINITE) == WAIT_OBJECT_0;
  }
  return false;
}

void watchTerminalSignals(bool) {}

bool takeSuspendRequest() { return false; }
bool takeContinued() { return false; }
bool takeResize() { return false; }

bool waitUntil(std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    if (stopRequested()) return true;
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return false;
    // Whole milliseconds, rounded up, so the wait never ends before the deadline.
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1;
    if (g_wake == nullptr) {
      Sleep(static_cast<DWORD>(milliseconds));
      continue;
    }
    // An event set before the wait began stays set: no request is missed.
    if (WaitForSingleObject(g_wake, static_cast<DWORD>(milliseconds)) == WAIT_OBJECT_0) return true;
  }
}

void stopUntilContinued() {}

}  // namespace monitor
