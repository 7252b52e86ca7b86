// Which room the simulated runtime serves a run, and what named it: the
// options, the environment the monitor was started in, or nothing.
#ifndef HALVEX_MONITOR_SERVED_ROOM_H
#define HALVEX_MONITOR_SERVED_ROOM_H

#include <string>

#include "command_line/options.h"
#include "sampling/session.h"

namespace monitor {

// --remote, else --scene, else HALVEX_SIM_REMOTE, else HALVEX_SIM_SCENE (the
// order in which the simulated runtime takes them), else its built-in scene.
// With --runtime system and nothing named, nothing.
ServedRoom servedRoom(const Options &options);

// Empty, or one line saying why the run would read its own --web stream as
// its remote room (HALVEX_SIM_REMOTE or --remote naming the address --web
// listens on), which it cannot serve before it has connected.
std::string readsItsOwnStream(const Options &options);

}  // namespace monitor

#endif  // HALVEX_MONITOR_SERVED_ROOM_H
