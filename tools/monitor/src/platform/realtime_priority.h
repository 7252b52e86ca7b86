// --realtime: the run loop's thread scheduled ahead of ordinary work, so a
// busy machine does not hold its frames back.
#ifndef HALVEX_MONITOR_REALTIME_PRIORITY_H
#define HALVEX_MONITOR_REALTIME_PRIORITY_H

#include <string>

namespace monitor {

// Raises the calling thread's scheduling priority (threads started before
// keep theirs). False with `error` set, one line saying what would allow it,
// when the system refuses.
bool raiseThreadPriority(std::string &error);

}  // namespace monitor

#endif  // HALVEX_MONITOR_REALTIME_PRIORITY_H
