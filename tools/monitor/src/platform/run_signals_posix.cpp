#include "platform/run_signals.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <time.h>
#include <unistd.h>

#include <initializer_list>

namespace monitor {
namespace {

// Stop signals so far (it stops counting at its largest value): a stop is
// requested once there is one, and a wait tells a new one from those before it.
volatile sig_atomic_t g_stops = 0;
volatile sig_atomic_t g_suspend = 0;
volatile sig_atomic_t g_continued = 0;
volatile sig_atomic_t g_resize = 0;

// A handler writes a byte here, so a wait in progress wakes at once (a signal
// arriving just before the wait starts is not lost).
int g_wake[2] = {-1, -1};

void wake() {
  const int saved = errno;
  if (g_wake[1] >= 0) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t ignored = write(g_wake[1], &byte, 1);
  }
  errno = saved;
}

void onStop(int) {
  if (g_stops < SIG_ATOMIC_MAX) g_stops = g_stops + 1;
  wake();
}

void onSuspend(int) {
  g_suspend = 1;
  wake();
}

void onContinue(int) {
  g_continued = 1;
  wake();
}

void onResize(int) {
  g_resize = 1;
  wake();
}

// `restart` false: a write blocked on a reader that takes nothing (a full pipe,
// a terminal stopped with Ctrl-S) returns, so a stop is never stuck behind it.
void handle(int signal, void (*handler)(int), bool restart) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // One stop handler at a time, so the count of stops is never torn.
  for (const int stop : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, stop);
  action.sa_flags = restart ? SA_RESTART : 0;
  sigaction(signal, &action, nullptr);
}

bool take(volatile sig_atomic_t &flag) {
  if (flag == 0) return false;
  flag = 0;
  return true;
}

void drainWake() {
  char bytes[64];
  while (read(g_wake[0], bytes, sizeof(bytes)) > 0) {
  }
}

}  // namespace

void watchStopSignals() {
  if (g_wake[0] < 0 && pipe2(g_wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    g_wake[0] = g_wake[1] = -1;  // then waits simply run to their deadline
  }
  handle(SIGINT, onStop, false);
  handle(SIGTERM, onStop, false);
  handle(SIGHUP, onStop, false);
  signal(SIGPIPE, SIG_IGN);
  // A recording that reaches the largest file the file system or a limit
  // allows fails its write (EFBIG), which ends the run with the file kept,
  // rather than killing it.
  signal(SIGXFSZ, SIG_IGN);
}

void ignoreBrokenPipe() { signal(SIGPIPE, SIG_IGN); }

bool stopRequested() { return g_stops != 0; }

void watchTerminalSignals(bool on) {
  if (on) {
    handle(SIGTSTP, onSuspend, true);
    handle(SIGCONT, onContinue, true);
    handle(SIGWINCH, onResize, true);
  } else {
    signal(SIGTSTP, SIG_DFL);
    signal(SIGCONT, SIG_DFL);
    signal(SIGWINCH, SIG_DFL);
  }
}

bool takeSuspendRequest() { return take(g_suspend); }
bool takeContinued() { return take(g_continued); }
bool takeResize() { return take(g_resize); }

bool waitUntil(std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    if (g_stops != 0) return true;
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return false;
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    const timespec timeout{static_cast<time_t>(nanoseconds / 1000000000),
                           static_cast<long>(nanoseconds % 1000000000)};
    if (g_wake[0] < 0) {
      if (nanosleep(&timeout, nullptr) != 0 && errno == EINTR) return true;
      continue;
    }
    // A byte written before the wait began is still there: no signal is missed.
    pollfd wakeup{g_wake[0], POLLIN, 0};
    if (ppoll(&wakeup, 1, &timeout, nullptr) > 0) {
      drainWake();
      return true;
    }
  }
}

int stopsSoFar() { return g_stops; }

bool waitForOutputRoom(int descriptor, int stopsBefore) {
  bool drained = false;
  for (;;) {
    if (g_stops != stopsBefore) return false;
    // A stop coming after the check above leaves a byte in the wake pipe, so
    // this poll returns for it instead of waiting on a reader that takes
    // nothing. (Without a wake pipe the descriptor is polled alone: poll
    // skips negative descriptors.)
    pollfd ready[2] = {{descriptor, POLLOUT, 0}, {g_wake[0], POLLIN, 0}};
    const int result = poll(ready, 2, -1);
    if (result < 0 && errno == EINTR) continue;
    if (result < 0 || ready[0].revents != 0) {
      // A resize or Ctrl-Z that came meanwhile still wakes the next wait.
      if (drained) wake();
      return true;
    }
    drainWake();
    drained = true;
  }
}

void stopUntilContinued() {
  signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);
  // Here once continued; SIGCONT's handler has noted it.
  handle(SIGTSTP, onSuspend, true);
}

}  // namespace monitor
