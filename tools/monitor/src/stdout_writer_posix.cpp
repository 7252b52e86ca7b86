#include "stdout_writer.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>

#include "run_signals.h"

namespace monitor {

OutputResult writeStandardOutput(const std::string &text) {
  const char *at = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t written = write(STDOUT_FILENO, at, left);
    if (written >= 0) {
      at += written;
      left -= static_cast<size_t>(written);
      continue;
    }
    if (errno == EINTR) {
      if (stopRequested()) return OutputResult::endQuietly();  // the rest of this frame can go
      continue;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {  // a non-blocking descriptor we inherited
      pollfd ready{STDOUT_FILENO, POLLOUT, 0};
      poll(&ready, 1, -1);
      continue;
    }
    if (errno == EPIPE) return OutputResult::endQuietly();
    return OutputResult::failure(std::string("cannot write standard output: ") +
                                 std::strerror(errno));
  }
  return OutputResult::goOn();
}

}  // namespace monitor
