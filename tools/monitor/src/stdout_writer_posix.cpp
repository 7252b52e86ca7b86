#include "stdout_writer.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>

#include "run_signals.h"

namespace monitor {

bool writeStandardOutput(const std::string &text, std::string &error) {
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
      if (stopRequested()) return false;  // stopping: the rest of this frame can go
      continue;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {  // a non-blocking descriptor we inherited
      pollfd ready{STDOUT_FILENO, POLLOUT, 0};
      poll(&ready, 1, -1);
      continue;
    }
    if (errno != EPIPE)
      error = std::string("cannot write standard output: ") + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace monitor
