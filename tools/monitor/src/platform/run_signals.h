// Signals as requests to the run loop: their handlers only note them (and wake
// the loop), the loop acts on them between frames, never in the middle of one.
// One file per platform: POSIX signals, or the Windows console's control
// events (SetConsoleCtrlHandler), where Ctrl-Z and the resize do not exist.
#ifndef HALVEX_MONITOR_RUN_SIGNALS_H
#define HALVEX_MONITOR_RUN_SIGNALS_H

#include <chrono>

namespace monitor {

// Ctrl-C, SIGTERM and SIGHUP end the run, so the terminal, the recording and
// the scratch directory are put in order; a closed pipe shows as a failed write.
// Call before anything that must be undone.
void watchStopSignals();

// A closed pipe shows as a failed write rather than ending the process (SIGPIPE).
void ignoreBrokenPipe();

bool stopRequested();

// While the table is drawn: Ctrl-Z, SIGCONT and a window size change become
// requests taken below; off gives Ctrl-Z its default action back.
void watchTerminalSignals(bool on);

// Each is true once per signal (or run of signals) since the last take.
bool takeSuspendRequest();
bool takeContinued();
bool takeResize();

// Sleeps until `deadline` or until a signal arrives, whichever is first;
// true when a signal woke it.
bool waitUntil(std::chrono::steady_clock::time_point deadline);

// Stops the process as Ctrl-Z would have; returns once it is continued (fg).
void stopUntilContinued();

// How many stop signals have come so far.
int stopsSoFar();

#ifndef _WIN32
// Waits until `descriptor` takes output (or has an error its next write will
// name): true then. False once a stop signal beyond the first `stopsBefore`
// (a count from stopsSoFar) comes first. A stop is never missed, however
// close to the wait it comes.
bool waitForOutputRoom(int descriptor, int stopsBefore);
#else
// Waits until `event` (the HANDLE of an event) is set: true then. False once
// a stop beyond the first `stopsBefore` comes first, however close to the
// wait it comes.
bool waitForEventOrStop(void *event, int stopsBefore);
#endif

}  // namespace monitor

#endif  // HALVEX_MONITOR_RUN_SIGNALS_H
