#include "platform/realtime_priority.h"

#include <sched.h>

#include <cerrno>
#include <cstring>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace monitor {

bool raiseThreadPriority(std::string &error) {
  // The lowest real-time priority already runs ahead of every ordinary
  // thread; a higher one would also hold back the kernel's own.
  sched_param param{};
  param.sched_priority = sched_get_priority_min(SCHED_FIFO);
  // On Linux this is the calling thread's policy only.
  if (sched_setscheduler(0, SCHED_FIFO, &param) != 0) {
    const int code = errno;
    error = "--realtime: cannot run at real-time priority (SCHED_FIFO): " +
            std::string(std::strerror(code));
    if (code == EPERM) {
      error +=
          "; an rtprio limit of 1 or more (/etc/security/limits.conf) or CAP_SYS_NICE allows it";
    }
    return false;
  }
#ifdef __linux__
  // Wake-ups on time rather than up to 50 us late, gathered with others.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
  return true;
}

}  // namespace monitor
