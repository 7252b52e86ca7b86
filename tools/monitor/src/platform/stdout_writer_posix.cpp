#include "platform/stdout_writer.h"

#include <errno.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/run_signals.h"

namespace monitor {
namespace {

// How much of `left` bytes at `at` one write carries. Once poll has said a
// pipe has room, it takes up to PIPE_BUF bytes whole without waiting, so a
// pipe gets pieces of at most that, ended after a line where one fits: a stop
// never finds the monitor waiting in a write it cannot leave, and what a reader
// gets before it is whole lines. Anything else gets it all in one write (a
// frame reaches a terminal in one piece).
size_t pieceOf(const char *at, size_t left) {
  static const bool pipe = [] {
    struct stat status {};
    return fstat(STDOUT_FILENO, &status) == 0 && S_ISFIFO(status.st_mode);
  }();
  if (!pipe || left <= PIPE_BUF) return left;
  for (size_t end = PIPE_BUF; end > 0; --end) {
    if (at[end - 1] == '\n') return end;
  }
  return PIPE_BUF;
}

OutputResult writeAll(const std::string &text, bool afterStop) {
  // Counted before the check, so a stop coming in between is still a new one.
  const int stops = stopsSoFar();
  if (!afterStop && stopRequested()) return OutputResult::endQuietly();
  const char *at = text.data();
  size_t left = text.size();
  while (left > 0) {
    // Stopped while waiting for a reader that takes nothing: the rest can go.
    if (!waitForOutputRoom(STDOUT_FILENO, stops)) return OutputResult::endQuietly();
    const ssize_t written = write(STDOUT_FILENO, at, pieceOf(at, left));
    if (written >= 0) {
      at += written;
      left -= static_cast<size_t>(written);
      continue;
    }
    // Interrupted, or a non-blocking descriptor we inherited is full: the
    // wait above decides whether to go on.
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
    if (errno == EPIPE) return OutputResult::endQuietly();
    return OutputResult::failure(std::string("cannot write standard output: ") +
                                 std::strerror(errno));
  }
  return OutputResult::goOn();
}

}  // namespace

OutputResult writeStandardOutput(const std::string &text) { return writeAll(text, false); }

OutputResult writeStandardOutputAfterStop(const std::string &text) { return writeAll(text, true); }

}  // namespace monitor
