// The monitor's command line.
#ifndef HALVEX_MONITOR_OPTIONS_H
#define HALVEX_MONITOR_OPTIONS_H

#include <monitor_web/web_address.h>

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "command_line/osc_target.h"

namespace monitor {

enum class Runtime { Simulated, System };

// The shell --print-env writes for: POSIX sh (export), PowerShell ($env:) or
// cmd.exe (set).
enum class EnvShell { Sh, PowerShell, Cmd };
#ifdef _WIN32
constexpr EnvShell kDefaultEnvShell = EnvShell::PowerShell;
#else
constexpr EnvShell kDefaultEnvShell = EnvShell::Sh;
#endif

struct Options {
  std::string library;  // empty: the default places
  Runtime runtime = Runtime::Simulated;
  bool list = false;           // list the connected devices and exit
  std::string scene;           // empty: the simulated runtime's default scene
  std::optional<double> from;  // --from: the scene played from this many seconds in
  double rate = 10.0;
  std::optional<uint64_t> frames;  // none: until interrupted
  std::string csv;
  std::string record;             // NAME.json: a scene, and NAME.csv beside it
  std::vector<uint32_t> devices;  // shown besides controllers and trackers
  // --devices: the only device indices a run shows, records and streams; none: every one.
  std::optional<std::bitset<64>> only;
  std::optional<WebAddress> web;  // --web: serve the live room view there
  std::string webToken;       // --web-token: what a client of the web view must give, or "random"
  std::string remote;         // --remote: the simulated runtime reads another monitor's room there
  std::optional<int> digits;  // decimals in the table and plain lines; none: each's default
  bool plain = false;
  std::vector<OscTarget> osc;  // each frame as an OSC bundle to each
  bool oscDoubles = false;     // the frame's time as one OSC double, not two integers
  bool json = false;           // one JSON object per frame instead of the table or plain lines
  bool realtime = false;       // the run loop at real-time priority
  bool help = false;
  bool version = false;   // print the version and exit
  bool printEnv = false;  // print the simulated runtime's environment and exit
  EnvShell envShell = kDefaultEnvShell;
};

struct ParsedOptions {
  Options options;
  std::string error;  // empty when the command line was good
};

ParsedOptions parseOptions(int argc, const char *const *argv);

// What --help prints; its last paragraph lists the exit statuses (exit_codes.h).
std::string usage();

}  // namespace monitor

#endif  // HALVEX_MONITOR_OPTIONS_H
