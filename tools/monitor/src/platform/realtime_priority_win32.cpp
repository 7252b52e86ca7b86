#include "platform/realtime_priority.h"

#include <windows.h>

namespace monitor {

bool raiseThreadPriority(std::string &error) {
  if (!SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL)) {
    error = "--realtime: cannot raise the thread's priority (SetThreadPriority failed, error " +
            std::to_string(GetLastError()) + ")";
    return false;
  }
  return true;
}

}  // namespace monitor
