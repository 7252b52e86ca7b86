#include "command_line/options.h"

#include <escaped_text/escaped_text.h>
#include <monitor_web/web_token.h>
#include <number_text/number_text.h>
#include <recording_format/replay_limits.h>
#if HALVEX_MONITOR_READS_SCENES
#include <simvr_remote/remote_url.h>
#endif

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "command_line/exit_codes.h"
#include "command_line/shown_value.h"
#include "sampling/frame_sampler.h"

namespace monitor {
namespace {

constexpr double kMinRate = 0.1;
constexpr double kMaxRate = 1000.0;
constexpr uint64_t kMostDigits = 9;

bool parseRate(const std::string &text, double &value) {
  double parsed = 0.0;
  if (!number_text::parseDecimal(text, parsed) || !std::isfinite(parsed)) return false;
  if (!(parsed >= kMinRate) || parsed > kMaxRate) return false;
  value = parsed;
  return true;
}

// "0,3,5-7": indices and ranges of indices, each within the slots.
bool parseDeviceList(std::string_view text, std::bitset<64> &devices) {
  static_assert(kSlotCount == 64, "a bit for every slot");
  devices.reset();
  while (true) {
    const size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    const size_t dash = item.find('-');
    uint64_t first = 0, last = 0;
    if (!number_text::parseUnsigned(item.substr(0, dash), first)) return false;
    last = first;
    if (dash != std::string_view::npos &&
        (!number_text::parseUnsigned(item.substr(dash + 1), last) || last < first)) {
      return false;
    }
    if (last >= kSlotCount) return false;
    for (uint64_t index = first; index <= last; ++index) devices.set(index);
    if (comma == std::string_view::npos) return true;
    text.remove_prefix(comma + 1);
  }
}

bool endsWithJson(const std::string &name) {
  const std::filesystem::path path(name);
  return path.extension() == ".json" && path.stem() != "" && path.stem() != ".";
}

// Every option the monitor takes: whether a value follows it, and whether it
// goes with --print-env (which uses only what points at the runtime).
struct OptionKind {
  std::string_view name;
  bool takesValue;
  bool withPrintEnv;
};

constexpr OptionKind kOptionKinds[] = {
    {"--help", false, true},         {"--plain", false, false},    {"--json", false, false},
    {"--list", false, false},        {"--print-env", false, true}, {"--library", true, true},
    {"--runtime", true, true},       {"--scene", true, true},      {"--rate", true, false},
    {"--frames", true, false},       {"--csv", true, false},       {"--record", true, false},
    {"--device", true, false},       {"--osc", true, false},       {"--web", true, false},
    {"--osc-doubles", false, false}, {"--version", false, true},   {"--digits", true, false},
    {"--remote", true, true},        {"--web-token", true, false}, {"--devices", true, false},
    {"--realtime", false, false},    {"--from", true, true},
};

// The short forms, each the same as its long one.
constexpr std::pair<std::string_view, std::string_view> kShortOptions[] = {{"-h", "--help"}};

const OptionKind *kindOf(const std::string &name) {
  for (const OptionKind &kind : kOptionKinds) {
    if (kind.name == name) return &kind;
  }
  return nullptr;
}

// Edits (a character added, left out, changed, or two swapped) that turn `a`
// into `b`.
size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// "; did you mean '--frames'?" for the option nearest to `word` ("--frmes",
// "-frames"), or nothing when none is near.
std::string suggestionFor(std::string_view word) {
  if (word.size() > 64) return "";
  std::string_view best;
  size_t bestDistance = 3;  // at most two edits
  for (const OptionKind &kind : kOptionKinds) {
    const size_t distance = editDistance(word, kind.name);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = kind.name;
    }
  }
  return best.empty() ? "" : "; did you mean '" + std::string(best) + "'?";
}

// Each function below returns the message for the command line's first
// fault, or nothing when there is none.

std::string setFlag(const std::string &name, Options &options) {
  if (name == "--help") options.help = true;
  if (name == "--version") options.version = true;
  if (name == "--plain") options.plain = true;
  if (name == "--json") options.json = true;
  if (name == "--list") options.list = true;
  if (name == "--print-env") options.printEnv = true;
  if (name == "--osc-doubles") options.oscDoubles = true;
  if (name == "--realtime") options.realtime = true;
  if (options.plain && options.json) return "--plain and --json exclude each other";
  return "";
}

std::string setValue(const std::string &name, const std::string &value, Options &options) {
  if (name == "--library" || name == "--scene" || name == "--csv") {
    if (value.empty()) return name + " needs a file name";
    if (name == "--library") options.library = value;
    if (name == "--scene") options.scene = value;
    if (name == "--csv") options.csv = value;
  } else if (name == "--record") {
    if (!endsWithJson(value))
      return "--record: '" + shownValue(value) + "' is not a NAME.json file";
    // The scene names its CSV files in JSON, which holds UTF-8 only.
    if (!escaped_text::validUtf8(value)) {
      return "--record: '" + shownValue(value) + "' is not UTF-8, which the scene cannot name";
    }
    options.record = value;
  } else if (name == "--runtime") {
    if (value == "simulated") {
      options.runtime = Runtime::Simulated;
    } else if (value == "system") {
      options.runtime = Runtime::System;
    } else {
      return "--runtime: '" + shownValue(value) + "' is neither 'simulated' nor 'system'";
    }
  } else if (name == "--rate") {
    if (!parseRate(value, options.rate)) {
      return "--rate: '" + shownValue(value) + "' is not a rate in Hz from 0.1 to 1000";
    }
  } else if (name == "--from") {
    double from = 0.0;
    if (!number_text::parseDecimal(value, from) || !std::isfinite(from) || !(from >= 0.0) ||
        from > replay_limits::kMaxSeconds) {
      return "--from: '" + shownValue(value) + "' is not a time in seconds from 0 to " +
             replay_limits::limitText(replay_limits::kMaxSeconds);
    }
    options.from = from;
  } else if (name == "--frames") {
    uint64_t frames = 0;
    if (!number_text::parseUnsigned(value, frames) || frames == 0) {
      return "--frames: '" + shownValue(value) + "' is not a whole number of frames of at least 1";
    }
    options.frames = frames;
  } else if (name == "--web") {
    options.web = parseWebAddress(value);
    if (!options.web) {
      return "--web: '" + shownValue(value) +
             "' is not [ADDRESS:]PORT, e.g. 8080, 127.0.0.1:8080 or [::1]:8080";
    }
  } else if (name == "--web-token") {
    std::string error;
    if (value != kRandomWebToken && !validWebToken(value, error)) return "--web-token: " + error;
    options.webToken = value;
  } else if (name == "--remote") {
    std::string error;
#if HALVEX_MONITOR_READS_SCENES
    if (!simvr::remote::parseRemoteUrl(value, error)) return "--remote: " + error;
#else
    return "--remote: this monitor was built without the simulated runtime";
#endif
    options.remote = value;
  } else if (name == "--digits") {
    uint64_t digits = 0;
    if (!number_text::parseUnsigned(value, digits) || digits > kMostDigits) {
      return "--digits: '" + shownValue(value) + "' is not a number of decimals from 0 to 9";
    }
    options.digits = static_cast<int>(digits);
  } else if (name == "--device") {
    uint64_t index = 0;
    if (!number_text::parseUnsigned(value, index) || index >= kSlotCount) {
      return "--device: '" + shownValue(value) + "' is not a device index from 0 to " +
             std::to_string(kSlotCount - 1);
    }
    options.devices.push_back(static_cast<uint32_t>(index));
  } else if (name == "--devices") {
    std::bitset<64> devices;
    if (!parseDeviceList(value, devices)) {
      return "--devices: '" + value + "' is not a list of device indices from 0 to " +
             std::to_string(kSlotCount - 1) + " and ranges of them, e.g. 0,3,5-7";
    }
    options.only = devices;
  } else if (name == "--osc") {
    OscTarget target;
    std::string error;
    if (!parseOscTarget(value, target, error)) return "--osc: " + error;
    options.osc.push_back(target);
  }
  return "";
}

// The word argv[i] and, for an option that takes one, its value: in the same
// word after "=", else the next word, which `i` then moves on to.
// `notForPrintEnv` becomes the option's name when --print-env does not take it.
std::string readOption(int argc, const char *const *argv, int &i, Options &options,
                       std::string &notForPrintEnv) {
  std::string word = argv[i];
  for (const auto &[shortName, longName] : kShortOptions) {
    if (word == shortName) word = longName;
  }
  if (word.rfind("--", 0) != 0 || word == "--") {
    return "unexpected argument '" + shownValue(word) + "'" +
           (word.rfind('-', 0) == 0 ? suggestionFor(word.substr(0, word.find('='))) : "");
  }
  const size_t equals = word.find('=');
  const std::string name = word.substr(0, equals);
  std::optional<std::string> value;
  if (equals != std::string::npos) value = word.substr(equals + 1);

  const OptionKind *kind = kindOf(name);
  if (kind == nullptr) return "unknown option '" + shownValue(name) + "'" + suggestionFor(name);
  if (!kind->withPrintEnv) notForPrintEnv = name;
  // The shell of --print-env only ever as --print-env=SHELL: a word after it is an argument.
  if (name == "--print-env" && value) {
    if (*value == "sh") {
      options.envShell = EnvShell::Sh;
    } else if (*value == "powershell") {
      options.envShell = EnvShell::PowerShell;
    } else if (*value == "cmd") {
      options.envShell = EnvShell::Cmd;
    } else {
      return "--print-env: '" + shownValue(*value) + "' is none of sh, powershell and cmd";
    }
    return setFlag(name, options);
  }
  if (!kind->takesValue) return value ? name + " takes no value" : setFlag(name, options);
  if (!value) {
    if (i + 1 >= argc) return name + " needs a value";
    value = argv[++i];
  }
  return setValue(name, *value, options);
}

// Options that are each fine but not together.
std::string combinationFault(const Options &options, const std::string &notForPrintEnv) {
  if (!options.record.empty() && !options.csv.empty() &&
      std::filesystem::path(options.record).replace_extension(".csv") == options.csv) {
    return "--record " + options.record + " writes " + options.csv +
           " itself: give --csv another file";
  }
  if (options.oscDoubles && options.osc.empty()) return "--osc-doubles goes with --osc";
  if (options.only) {
    for (uint32_t index : options.devices) {
      if (!options.only->test(index)) {
        return "--device " + std::to_string(index) +
               " is not among --devices: a run shows only the devices --devices names";
      }
    }
  }
  if (options.json && options.digits) {
    return "--digits is for the table and the plain lines: --json writes every value exactly";
  }
  if (options.printEnv && !notForPrintEnv.empty()) {
    return "--print-env takes only --library, --runtime, --scene, --from and --remote, not " +
           notForPrintEnv;
  }
  if (options.from && options.runtime == Runtime::System) {
    return "--from is read by the simulated runtime: it takes no --runtime system";
  }
  if (options.from && !options.remote.empty()) {
    return "--from starts a scene later: a --remote room is live";
  }
  if (!options.remote.empty() && !options.scene.empty()) {
    return "--remote and --scene exclude each other: the room comes from the remote monitor";
  }
  if (!options.remote.empty() && options.runtime == Runtime::System) {
    return "--remote is read by the simulated runtime: it takes no --runtime system";
  }
  if (!options.webToken.empty() && !options.web) return "--web-token goes with --web";
  if (options.list &&
      (!options.csv.empty() || !options.record.empty() || options.frames || !options.osc.empty() ||
       options.web || options.digits || options.only || options.realtime)) {
    return "--list shows the devices once and exits: it takes no --csv, --record, --frames, "
           "--osc, --web, --digits, --devices or --realtime";
  }
  return "";
}

}  // namespace

ParsedOptions parseOptions(int argc, const char *const *argv) {
  ParsedOptions result;
  // The last option given that does nothing with --print-env.
  std::string notForPrintEnv;
  for (int i = 1; i < argc; ++i) {
    result.error = readOption(argc, argv, i, result.options, notForPrintEnv);
    if (!result.error.empty()) return result;
  }
  result.error = combinationFault(result.options, notForPrintEnv);
  return result;
}

std::string usage() {
  return "Usage: halvex-monitor [OPTION]...\n"
         "Loads libHalvex, connects to the OpenVR runtime and shows live what the\n"
         "library answers: connection status, controller indices, generic trackers with\n"
         "position and orientation, the highest tracker, and trigger presses.\n"
         "\n"
         "  --runtime simulated|system\n"
         "                      simulated (default): the simulated runtime built with\n"
         "                      the monitor; system: the runtime registered on this\n"
         "                      machine (SteamVR), environment left as it is\n"
         "  --scene FILE        scene for the simulated runtime (HALVEX_SIM_SCENE)\n"
         "  --from SECONDS      play the scene from SECONDS in, e.g. a recording from\n"
         "                      its 30th minute with 1800 (HALVEX_SIM_FROM)\n"
         "  --library PATH      libHalvex to load (default: the one built or installed\n"
         "                      with the monitor, then libHalvex.so.1 from the search\n"
         "                      path)\n"
         "  --rate HZ           frames per second, from 0.1 to 1000 (default 10)\n"
         "  --frames N          stop after N frames of the grid, taken or skipped\n"
         "                      (default: run until interrupted); frame N is due\n"
         "                      N-1 periods after the start, one more than a period\n"
         "                      late is skipped and noted\n"
         "  --realtime          take the frames at real-time priority (SCHED_FIFO;\n"
         "                      needs an rtprio limit or CAP_SYS_NICE)\n"
         "  --csv FILE          record the poses shown, one row per device per frame:\n"
         "                      time,device,x,y,z,qw,qx,qy,qz; devices whose pose is\n"
         "                      not valid in a line #lost,TIME,DEVICE,...; '#' lines\n"
         "                      name the clocks (UTC, monotonic) at start and end,\n"
         "                      and skips\n"
         "  --record NAME.json  record the session as a scene that --scene replays:\n"
         "                      NAME.json (devices, hand roles, tracker losses), its\n"
         "                      keyframes NAME.csv and presses NAME-events.csv beside\n"
         "                      it\n"
         "  --device N          also show device index N (0.." +
         std::to_string(kSlotCount - 1) +
         "), e.g. 0 for the\n"
         "                      headset; may be given more than once\n"
         "  --devices LIST      show, record and stream only these device indices,\n"
         "                      e.g. 0,3,5-7: hands held by others read as none,\n"
         "                      other trackers are left out\n"
         "  --web [ADDRESS:]PORT\n"
         "                      also serve a live 3D view of the room to a browser at\n"
         "                      http://ADDRESS:PORT/ (ADDRESS defaults to 127.0.0.1;\n"
         "                      port 0 picks a free one); frames as Server-Sent Events\n"
         "                      at /frames. Beyond the loopback a token is required\n"
         "                      (--web-token, else a random one printed at start)\n"
         "  --web-token TOKEN   the token --web asks of its clients (Authorization:\n"
         "                      Bearer TOKEN, or ?token=TOKEN), on the loopback too\n"
         "                      (advised on a machine others use); 16 to 128\n"
         "                      characters of A-Z a-z 0-9 - . _ ~, or random: one made\n"
         "                      and printed at start, which no process list shows\n"
         "  --remote URL        the simulated runtime reads the live room of another\n"
         "                      monitor's --web, http://HOST:PORT/frames[?token=T]\n"
         "                      (HALVEX_SIM_REMOTE)\n"
         "  --list              list the connected devices and exit, one line each:\n"
         "                      index=I class=C serial=\"S\" model=\"M\" [role=HAND];\n"
         "                      with --json one JSON array\n"
         "  --digits N          decimals of the values, 0..9, in the table (default 4)\n"
         "                      and the plain lines (default: as many as a float needs)\n"
         "  --plain             plain lines even on a terminal\n"
         "  --json              one JSON object per frame, one per line, instead of the\n"
         "                      table or the plain lines; the first names the clocks\n"
         "  --osc HOST:PORT     also send each frame as an OSC bundle over UDP to HOST\n"
         "                      (IPv4, [IPv6] or a name) at PORT; may be given more\n"
         "                      than once\n"
         "  --osc-doubles       the frame's time as one OSC double (d), not two\n"
         "                      integers (seconds, microseconds), for receivers that\n"
         "                      read OSC's 64-bit types\n"
         "  --print-env[=SHELL] print the lines that point any host at the simulated\n"
         "                      runtime, for SHELL sh, powershell or cmd (default: "
#ifdef _WIN32
         "\n                      powershell), then exit:\n"
         "                      halvex-monitor --print-env | Out-String | iex\n"
#else
         "sh),\n                      then exit: eval \"$(halvex-monitor --print-env)\"; in\n"
         "                      ( ... ) the shell stays as it was. They point into\n"
         "                      one directory kept per user\n"
#endif
         "  -h, --help          show this text\n"
         "  --version           print the version of Halvex and exit\n"
         "\n"
         "On a terminal the table is redrawn in place; otherwise each frame prints plain\n"
         "lines:\n"
         "  connect library=PATH runtime=simulated status=VRInitError_None code=0\n"
         "          connected=yes [web=http://127.0.0.1:PORT/]\n"
         "          [scene=FILE|built-in|remote=URL from=what named it: --scene,\n"
         "          --remote, HALVEX_SIM_SCENE, HALVEX_SIM_REMOTE or default]\n"
         "  frame N time=SECONDS connected=yes left=INDEX|none right=INDEX|none\n"
         "          trackers=COUNT highest=INDEX\n"
         "  controller N hand=left|right index=I x= y= z= qw= qx= qy= qz=\n"
         "  tracker N n=K index=I x= y= z= qw= qx= qy= qz=\n"
         "  device N index=I x= y= z= qw= qx= qy= qz=\n"
         "  press N time=SECONDS x= y= z=\n"
         "\n" +
         exitStatusText();
}

}  // namespace monitor
