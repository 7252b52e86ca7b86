// The terminal the monitor may be drawing on.
#ifndef HALVEX_MONITOR_TERMINAL_H
#define HALVEX_MONITOR_TERMINAL_H

namespace monitor {

bool standardOutputIsTerminal();

}  // namespace monitor

#endif  // HALVEX_MONITOR_TERMINAL_H
