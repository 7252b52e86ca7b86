// Connecting through the library, and what to tell the user when it is refused.
#ifndef HALVEX_MONITOR_LIBRARY_CONNECTION_H
#define HALVEX_MONITOR_LIBRARY_CONNECTION_H

#include <hostkit/halvex_binding.h>

#include <string>

#include "command_line/options.h"
#include "sampling/session.h"

namespace monitor {

// Calls InitOpenVRConnection and IsOpenVRConnected once.
Session connect(const hostkit::BoundHalvex &library, const Options &options);

bool accepted(const Session &session);

// Why a session that was not accepted failed, for the user to act on.
std::string refusalMessage(const Session &session, const Options &options);

}  // namespace monitor

#endif  // HALVEX_MONITOR_LIBRARY_CONNECTION_H
