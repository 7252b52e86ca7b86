// The outputs on standard output: the table on a terminal, plain lines elsewhere,
// or JSON lines with --json.
#ifndef HALVEX_MONITOR_TEXT_SINKS_H
#define HALVEX_MONITOR_TEXT_SINKS_H

#include <memory>
#include <string>

#include "command_line/options.h"
#include "outputs/frame_sink.h"

namespace monitor {

// The one sink that writes standard output, as the options and the terminal
// decide. `web` is the web view's address, shown with the connection; empty
// without one.
std::unique_ptr<FrameSink> standardOutputSink(const Options &options, const std::string &web);

// Whether that sink is the table, redrawn on the terminal's alternate screen.
bool showsTable(const Options &options);

}  // namespace monitor

#endif  // HALVEX_MONITOR_TEXT_SINKS_H
