// halvex-monitor as a user runs it: a separate process, its output read back.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <halvex.h>

#include "command_line/options.h"
#include "monitor_process.h"
#include "sampling/press_budget.h"

namespace {

using namespace monitor_test;
namespace fs = std::filesystem;

enum class Value { Any, Unsigned, Signed, Decimal, Number, YesNo, Index, Runtime, Hand };

bool isDigits(const std::string &text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

bool matches(Value kind, const std::string &text) {
  switch (kind) {
    case Value::Any:
      return !text.empty();
    case Value::Unsigned:
      return isDigits(text);
    case Value::Signed:
      return isDigits(text[0] == '-' ? text.substr(1) : text);
    case Value::Decimal: {  // seconds with six decimals, never an exponent
      const size_t point = text.find('.');
      return point != std::string::npos && isDigits(text.substr(0, point)) &&
             text.size() - point - 1 == 6 && isDigits(text.substr(point + 1));
    }
    case Value::Number: {  // %.9g: nan and inf included
      if (text.empty()) return false;
      char *end = nullptr;
      std::strtod(text.c_str(), &end);  // unlike stod, takes denormals and huge values
      return *end == '\0';
    }
    case Value::YesNo:
      return text == "yes" || text == "no";
    case Value::Index:
      return text == "none" || isDigits(text);
    case Value::Runtime:
      return text == "simulated" || text == "system";
    case Value::Hand:
      return text == "left" || text == "right";
  }
  return false;
}

struct LineKind {
  bool numbered;  // a frame number after the kind
  std::vector<std::pair<std::string, Value>> fields;
  // After those, each of these in this order or left out.
  std::vector<std::pair<std::string, Value>> optional{};
};

// Every line of plain output, by its first word.
const std::map<std::string, LineKind> &grammar() {
  static const std::vector<std::pair<std::string, Value>> pose{
      {"x", Value::Number},  {"y", Value::Number},  {"z", Value::Number}, {"qw", Value::Number},
      {"qx", Value::Number}, {"qy", Value::Number}, {"qz", Value::Number}};
  auto with = [](std::vector<std::pair<std::string, Value>> head,
                 const std::vector<std::pair<std::string, Value>> &tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  static const std::map<std::string, LineKind> kinds{
      {"connect",
       {false,
        {{"library", Value::Any},
         {"runtime", Value::Runtime},
         {"status", Value::Any},
         {"code", Value::Signed},
         {"connected", Value::YesNo}},
        {{"web", Value::Any},
         {"scene", Value::Any},
         {"remote", Value::Any},
         {"from", Value::Any}}}},
      {"frame",
       {true,
        {{"time", Value::Decimal},
         {"connected", Value::YesNo},
         {"left", Value::Index},
         {"right", Value::Index},
         {"trackers", Value::Unsigned},
         {"highest", Value::Unsigned}}}},
      {"controller", {true, with({{"hand", Value::Hand}, {"index", Value::Unsigned}}, pose)}},
      {"tracker", {true, with({{"n", Value::Unsigned}, {"index", Value::Unsigned}}, pose)}},
      {"device", {true, with({{"index", Value::Unsigned}}, pose)}},
      {"press",
       {true,
        {{"time", Value::Decimal},
         {"x", Value::Number},
         {"y", Value::Number},
         {"z", Value::Number}}}},
  };
  return kinds;
}

std::vector<std::string> words(const std::string &line) {
  std::vector<std::string> result;
  std::istringstream in(line);
  for (std::string word; in >> word;) result.push_back(word);
  return result;
}

// Whether a line is one of the kinds, with exactly its fields in order.
bool wellFormed(const std::string &line, const LineKind &kind) {
  const std::vector<std::string> parts = words(line);
  size_t at = 1;
  if (kind.numbered && (parts.size() <= at || !isDigits(parts[at++]))) return false;
  if (parts.size() < at + kind.fields.size()) return false;
  const auto fieldIs = [](const std::string &part, const std::string &key, Value value) {
    return part.rfind(key + "=", 0) == 0 && matches(value, part.substr(key.size() + 1));
  };
  for (const auto &[key, value] : kind.fields) {
    if (!fieldIs(parts[at++], key, value)) return false;
  }
  for (const auto &[key, value] : kind.optional) {
    if (at < parts.size() && fieldIs(parts[at], key, value)) ++at;
  }
  return at == parts.size();
}

// Checks every line against the grammar and counts lines of each kind.
std::map<std::string, int> parsePlain(const std::string &out) {
  std::map<std::string, int> counts;
  for (const std::string &line : lines(out)) {
    const std::string kind = line.substr(0, line.find(' '));
    const auto rule = grammar().find(kind);
    if (rule == grammar().end()) {
      ADD_FAILURE() << "line of no known kind: " << line;
      continue;
    }
    EXPECT_TRUE(wellFormed(line, rule->second)) << "malformed " << kind << " line: " << line;
    ++counts[kind];
  }
  return counts;
}

std::string field(const std::string &line, const std::string &key) {
  const size_t at = line.find(" " + key + "=");
  if (at == std::string::npos) return {};
  const size_t start = at + key.size() + 2;
  return line.substr(start, line.find(' ', start) - start);
}

TEST_F(MonitorTest, PlainLinesShowEveryFieldOfTheSimulatedRuntime) {
  const Outcome result = run({"--frames", "3", "--rate", "50"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");

  const std::vector<std::string> out = lines(result.out);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out[0], "connect library=" HALVEX_LIBRARY_PATH
                    " runtime=simulated status=VRInitError_None code=0 connected=yes"
                    " scene=built-in from=default");
  // A frame a slot of the grid, unless a loaded machine made it skip the slot.
  EXPECT_EQ(parsePlain(result.out)["frame"] + result.skipped, 3u);

  // Each frame lists as many trackers as it counts, whatever the scene holds.
  std::vector<std::string> frames;
  std::map<std::string, int> trackerLines;
  for (const std::string &line : out) {
    if (line.rfind("frame ", 0) == 0) frames.push_back(line);
    if (line.rfind("tracker ", 0) == 0) ++trackerLines[line.substr(8, line.find(' ', 8) - 8)];
  }
  double previous = 0.0;
  int previousNumber = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    // Numbered by the grid's slots from 1: one it skipped is left out.
    const std::string number = frames[i].substr(6, frames[i].find(' ', 6) - 6);
    EXPECT_GT(std::stoi(number), previousNumber) << frames[i];
    EXPECT_LE(std::stoi(number), 3) << frames[i];
    previousNumber = std::stoi(number);
    EXPECT_EQ(field(frames[i], "connected"), "yes");
    EXPECT_EQ(std::to_string(trackerLines[number]), field(frames[i], "trackers"));
    const double time = std::stod(field(frames[i], "time"));
    EXPECT_GE(time, previous);
    previous = time;
  }
  EXPECT_FALSE(scratchOfMonitorLeft());
}

TEST_F(MonitorTest, AnswersNoRuntimeGivesAreShownWithoutACrash) {
  const fs::path csv = scratch_ / "wild.csv";
  const Outcome result = run({"--library", WILD_STUB_PATH, "--frames", "2", "--rate", "20",
                              "--device", "63", "--csv", csv.string()});
  ASSERT_EQ(result.status, 0) << result.err;

  // A frame a slot of the grid, unless a loaded machine made it skip the slot.
  const std::map<std::string, int> counts = parsePlain(result.out);
  const int frames = counts.at("frame");
  ASSERT_GT(frames, 0);
  EXPECT_EQ(static_cast<uint64_t>(frames) + result.skipped, 2u);
  EXPECT_EQ(counts.count("controller"), 0u);     // neither index names a device slot
  EXPECT_EQ(counts.at("tracker"), frames * 64);  // a count beyond the table lists the table
  EXPECT_EQ(counts.at("device"), frames);
  EXPECT_GT(counts.at("press"), 0);

  EXPECT_NE(result.out.find(" left=none right=4000000000 trackers=4294967295 highest=4294967295"),
            std::string::npos);
  EXPECT_NE(result.out.find("tracker 1 n=1 index=4294967295 x=nan y=1e+300 z=-inf qw=nan qx=-0 "
                            "qy=4.94065646e-324 qz=inf"),
            std::string::npos);
  EXPECT_NE(result.out.find(" x=nan y=1e+308 z=-1"), std::string::npos);

  // Not-finite poses can't be replayed: comments, never rows.
  const std::vector<std::string> rows = lines(readFile(csv));
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], "time,device,x,y,z,qw,qx,qy,qz");
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i][0], '#') << rows[i];
  // The clocks at start and end; devices 5 and 63 of each frame; a skip's note.
  EXPECT_EQ(rows.size(), 1u + 2 + 2 * static_cast<size_t>(frames) + (result.skipped ? 1 : 0));
}

TEST_F(MonitorTest, AnIndexZeroInTheTrackerListIsNeverShownOrRecordedAsATracker) {
  const fs::path csv = scratch_ / "wild.csv";
  const Outcome result =
      run({"--library", WILD_STUB_PATH, "--frames", "2", "--rate", "20", "--csv", csv.string()},
          {{"HALVEX_STUB_TRACKER_ZERO_AT", "0"}});
  ASSERT_EQ(result.status, 0) << result.err;
  // 63 a frame taken; a loaded machine may make the grid skip a slot.
  EXPECT_EQ(parsePlain(result.out).at("tracker") + 63 * static_cast<int>(result.skipped), 2 * 63);
  for (const std::string &line : lines(result.out)) {
    EXPECT_NE(field(line, "index"), "0") << line;
  }
  for (const std::string &row : lines(readFile(csv))) {
    EXPECT_EQ(row.find("device 0 "), std::string::npos) << row;
    EXPECT_NE(row.substr(row.find(',') + 1, 2), "0,") << row;
  }
}

// On a terminal the table, not the plain lines, with what the library answered
// (the table's text for such answers is table_layout_test.cpp's).
TEST_F(MonitorTest, TerminalGetsATableRedrawnInPlace) {
  const Outcome result =
      runOnTerminal({"--library", WILD_STUB_PATH, "--frames", "2", "--rate", "20"});
  ASSERT_EQ(result.status, 0) << result.out;
  // The stub answers a press to every poll: each frame taken of the two slots
  // polls its budget (a loaded machine may make the grid skip a slot).
  const std::string presses = "trigger presses " + std::to_string((2 - skippedFrames(result.out)) *
                                                                  monitor::pollsPerFrame(20));
  for (const std::string &part : {std::string("\x1b[H"), std::string("\x1b[J"),
                                  std::string("connection  VRInitError_None (0)"),
                                  std::string("right 4000000000"), presses}) {
    EXPECT_NE(result.out.find(part), std::string::npos) << "no \"" << part << "\" in the table";
  }
  EXPECT_EQ(result.out.find("connect library="), std::string::npos);
}

TEST_F(MonitorTest, CsvRecordsTheShownDevicesEveryFrame) {
  const fs::path csv = scratch_ / "session.csv";
  const Outcome result =
      run({"--frames", "3", "--rate", "50", "--device", "0", "--csv", csv.string()});
  ASSERT_EQ(result.status, 0) << result.err;

  const std::vector<std::string> rows = lines(readFile(csv));
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], "time,device,x,y,z,qw,qx,qy,qz");
  int headsetRows = 0;
  double previous = 0.0;
  for (size_t i = 1; i < rows.size(); ++i) {
    if (rows[i][0] == '#') continue;
    std::vector<std::string> cells;
    std::istringstream in(rows[i]);
    for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
    ASSERT_EQ(cells.size(), 9u) << rows[i];
    EXPECT_TRUE(matches(Value::Decimal, cells[0])) << rows[i];
    const double time = std::stod(cells[0]);
    EXPECT_GE(time, previous);
    previous = time;
    const int device = std::stoi(cells[1]);
    EXPECT_TRUE(device >= 0 && device < 64) << rows[i];
    for (size_t c = 2; c < cells.size(); ++c)
      EXPECT_TRUE(matches(Value::Number, cells[c])) << rows[i];
    if (device == 0) ++headsetRows;
  }
  EXPECT_EQ(static_cast<uint64_t>(headsetRows) + result.skipped, 3u);  // a row a frame taken
}

TEST_F(MonitorTest, CommaDecimalLocaleChangesNoNumberShownOrRecorded) {
  const Environment comma{{"LC_ALL", "de_DE.UTF-8"}};
  const fs::path csv = scratch_ / "session.csv";
  const Outcome recorded = run({"--scene", SCENES_DIR "/replay.json", "--frames", "4", "--rate",
                                "50", "--device", "0", "--csv", csv.string()},
                               comma);
  ASSERT_EQ(recorded.status, 0) << recorded.err;
  // Every number as in the C locale; a frame a slot, unless the grid skipped it.
  EXPECT_EQ(parsePlain(recorded.out)["frame"] + recorded.skipped, 4u);
  EXPECT_NE(recorded.out.find("device 1 index=0 x=0 y=1.70000005 z=0 qw=1 "), std::string::npos)
      << recorded.out;
  const std::string rows = readFile(csv);
  EXPECT_NE(rows.find(",0,0,1.70000005,0,1,0,0,0\n"), std::string::npos) << rows;

  // The recording replays in the simulated runtime, under the same locale.
  const fs::path scene = scratch_ / "again.json";
  std::ofstream(scene) << R"({"devices": [{"index": 0, "class": "hmd",
      "motion": {"type": "keyframes", "file": "session.csv", "device": 0}}]})";
  const Outcome replayed =
      run({"--scene", scene.string(), "--frames", "1", "--device", "0"}, comma);
  ASSERT_EQ(replayed.status, 0) << replayed.err;
  EXPECT_NE(replayed.out.find("device 1 index=0 x=0 y=1.70000005 z=0 "), std::string::npos)
      << replayed.out;
}

// The usage text on stdout (what it says is options_test.cpp's).
TEST_F(MonitorTest, HelpPrintsTheUsage) {
  const Outcome result = run({"--help"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, monitor::usage());
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(run({"-h"}).out, result.out);
}

// --version prints halvex.h's version and nothing else, loading no library:
// the one named here does not exist.
TEST_F(MonitorTest, VersionIsTheHeadersAndLoadsNothing) {
  const Outcome result =
      run({"--version", "--library", (scratch_ / "no-such-libHalvex.so").string()});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "halvex-monitor (Halvex) " + std::to_string(HALVEX_VERSION_MAJOR) + "." +
                            std::to_string(HALVEX_VERSION_MINOR) + "." +
                            std::to_string(HALVEX_VERSION_PATCH) + "\n");
  EXPECT_EQ(result.err, "");
}

// What the program does with a fault: its exit status and a message on
// stderr, nothing on stdout, nothing left behind. Every message of a bad
// command line (exit status 2) is options_test.cpp's; a few stand for them here.
struct Refusal {
  std::vector<std::string> args;
  int status;
  std::string message;  // a part of stderr
};

TEST_F(MonitorTest, BadInputIsRefusedWithAMessage) {
  const std::string missing = (scratch_ / "no-such-libHalvex.so").string();
  const std::string unwritable = (scratch_ / "no-such-dir" / "session.csv").string();
  const std::string missingScene = (scratch_ / "no-such-scene.json").string();
  const std::string badScene = (scratch_ / "bad-scene.json").string();
  std::ofstream(badScene) << R"({"devices": [})";
  const Refusal cases[] = {
      {{"--bogus"}, 2, "unknown option '--bogus'\n"},
      {{"--frmes", "3"}, 2, "unknown option '--frmes'; did you mean '--frames'?"},
      {{"--plain", "--json"}, 2, "--plain and --json exclude each other"},
      {{"--library", missing, "--frames", "1"}, 3, "cannot load libHalvex " + missing},
      {{"--library", STUB_LACKING_POSE_PATH, "--frames", "1"},
       3,
       "lacks the export GetTrackedObjectPose"},
      {{"--csv", unwritable, "--frames", "1"}, 1, "cannot write " + unwritable},
      // A directory that takes no new file is named with its own error.
      {{"--csv", "/proc/version", "--frames", "1"},
       1,
       "cannot write /proc/version: no temporary file can be made beside it in /proc: No such "
       "file or directory"},
      // A scene that cannot be read is named before connecting, in every mode.
      {{"--scene", missingScene, "--frames", "1"},
       6,
       "--scene: " + missingScene + ": cannot read the scene: No such file or directory"},
      {{"--scene", scratch_.string(), "--list"}, 6, "cannot read the scene: not a regular file"},
      {{"--scene", badScene, "--print-env"}, 6, "--scene: " + badScene + ": line 1, column"},
      // A library that never reached the loader leaves no connection to ask.
      {{"--list", "--library", WILD_STUB_PATH}, 4, "VRInitError_Init_NotInitialized (109)"},
  };
  for (const Refusal &c : cases) {
    std::string command;
    for (const std::string &arg : c.args) command += " " + arg;
    SCOPED_TRACE("halvex-monitor" + command);
    const Outcome result = run(c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(result.err.rfind("halvex-monitor: ", 0), 0u) << result.err;
    if (c.status == 2) {
      EXPECT_NE(result.err.find("\nTry 'halvex-monitor --help'.\n"), std::string::npos)
          << result.err;
    }
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(scratchOfMonitorLeft());
  }
}

// The connect line ends with the room the run is served and what named it, in
// the order the simulated runtime takes them.
TEST_F(MonitorTest, TheConnectLineNamesTheRoomAndWhatNamedIt) {
  const std::string remote = "http://127.0.0.1:9/frames?token=SECRET";
  const struct {
    const char *what;
    std::vector<std::string> args;
    Environment env;
    int status;
    std::string tail;
  } cases[] = {
      {"nothing named", {}, {}, 0, " scene=built-in from=default"},
      {"--scene",
       {"--scene", SCENES_DIR "/minimal.json"},
       {},
       0,
       " scene=" SCENES_DIR "/minimal.json"
       " from=--scene"},
      {"a scene the shell kept",
       {},
       {{"HALVEX_SIM_SCENE", SCENES_DIR "/minimal.json"}},
       0,
       " scene=" SCENES_DIR "/minimal.json"
       " from=HALVEX_SIM_SCENE"},
      {"--scene over a remote room the shell kept",
       {"--scene", SCENES_DIR "/minimal.json"},
       {{"HALVEX_SIM_REMOTE", remote}},
       0,
       " scene=" SCENES_DIR "/minimal.json"
       " from=--scene"},
      {"a remote room the shell kept, over its scene",
       {},
       {{"HALVEX_SIM_REMOTE", remote}, {"HALVEX_SIM_SCENE", SCENES_DIR "/minimal.json"}},
       4,
       " remote=http://127.0.0.1:9/frames?token=*** from=HALVEX_SIM_REMOTE"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--frames", "1"});
    const Outcome result = run(args, c.env);
    EXPECT_EQ(result.status, c.status) << result.err;
    const std::vector<std::string> out = lines(result.out);
    ASSERT_FALSE(out.empty()) << result.err;
    EXPECT_TRUE(wellFormed(out[0], grammar().at("connect"))) << out[0];
    EXPECT_EQ(out[0].substr(out[0].size() - std::min(out[0].size(), c.tail.size())), c.tail);
    EXPECT_EQ(result.out.find("SECRET"), std::string::npos);
    EXPECT_EQ(result.err.find("SECRET"), std::string::npos);
    // The refusal says where the remote room came from.
    if (c.status == 4) {
      EXPECT_NE(result.err.find("at HALVEX_SIM_REMOTE"), std::string::npos) << result.err;
    }
  }
}

// A web view whose own remote room is its own stream could never start: it is
// refused before anything is opened.
TEST_F(MonitorTest, AWebViewReadingItsOwnStreamIsRefused) {
  const struct {
    std::vector<std::string> args;
    Environment env;
    std::string message;
  } cases[] = {
      {{"--web", "127.0.0.1:8123"},
       {{"HALVEX_SIM_REMOTE", "http://localhost:8123/frames?token=SECRET"}},
       "--web 127.0.0.1:8123 would serve the room this monitor reads: HALVEX_SIM_REMOTE is "
       "http://localhost:8123/frames?token=***"},
      {{"--web", "0.0.0.0:8123", "--remote", "http://127.0.0.1:8123/frames"},
       {},
       "--remote is http://127.0.0.1:8123/frames, its own stream"},
      {{"--web", "[::1]:8123"},
       {{"HALVEX_SIM_REMOTE", "http://[::1]:8123/frames"}},
       "HALVEX_SIM_REMOTE is http://[::1]:8123/frames"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--frames", "1"});
    const Outcome result = run(args, c.env);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("SECRET"), std::string::npos);
    EXPECT_EQ(result.out, "");
  }
}

struct TokenInMessage {
  std::string name;
  std::vector<std::string> args;
  Environment env;
  int status;
  std::string message;  // a part of stderr
};

// Wherever a message names a URL, the monitor's or the simulated runtime's,
// its token shows as token=***, and the URL stays one escaped line.
TEST_F(MonitorTest, NoMessageShowsAToken) {
  const std::string token = "SECRET-token-0123456789";
  const TokenInMessage cases[] = {
      {"--print-env=cmd refusing a URL with a percent sign",
       {"--print-env=cmd", "--remote", "http://127.0.0.1:9/frames?a=%41&token=" + token},
       {},
       1,
       "HALVEX_SIM_REMOTE would be 'http://127.0.0.1:9/frames?a=%41&token=***'"},
      {"a URL as a stray argument",
       {"http://127.0.0.1:9/frames?token=" + token},
       {},
       2,
       "unexpected argument 'http://127.0.0.1:9/frames?token=***'"},
      {"a URL given to --web",
       {"--web", "http://127.0.0.1:9/?token=" + token},
       {},
       2,
       "--web: 'http://127.0.0.1:9/?token=***' is not"},
      {"a URL the simulated runtime refuses",
       {"--frames", "1"},
       {{"HALVEX_SIM_REMOTE", "http://127.0.0.1/frames?token=" + token}},
       4,
       "remote http://127.0.0.1/frames?token=***: a remote URL names its port"},
      {"a URL with a line end and a control sequence",
       {"--frames", "1"},
       {{"HALVEX_SIM_REMOTE", "http://127.0.0.1:9/\x1b[2J\nx?token=" + token}},
       4,
       "remote http://127.0.0.1:9/\\x1b[2J\\x0ax?token=***: a remote URL holds printable ASCII"},
      {"a URL where nothing answers",
       {"--frames", "1"},
       {{"HALVEX_SIM_REMOTE", "http://127.0.0.1:9/frames?token=" + token}},
       4,
       "http://127.0.0.1:9/frames?token=***"},
  };
  for (const TokenInMessage &c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome result = run(c.args, c.env);
    EXPECT_EQ(result.status, c.status);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("SECRET"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find('\x1b'), std::string::npos) << result.err;
  }
}

struct RefusedConnection {
  std::string name;
  std::vector<std::string> args;
  Environment env;
  std::string message;
};

TEST_F(MonitorTest, RefusedConnectionNamesTheError) {
  const std::string config = (scratch_ / "config").string();
  const std::string log = (scratch_ / "log").string();
  const std::string pathRegistry = (scratch_ / "openvrpaths.vrpath").string();
  const RefusedConnection cases[] = {
      {"no runtime where VR_OVERRIDE points",
       {"--runtime", "system", "--frames", "1"},
       {{"VR_OVERRIDE", (scratch_ / "no-runtime-here").string()},
        {"VR_CONFIG_PATH", config},
        {"VR_LOG_PATH", log},
        {"VR_PATHREG_OVERRIDE", pathRegistry}},
       "connection refused: VRInitError_Init_InstallationNotFound (100)"},
      {"a named error from the library",
       {"--library", WILD_STUB_PATH, "--frames", "1"},
       {{"HALVEX_STUB_INIT_ERROR", "108"}},
       "connection refused: VRInitError_Init_HmdNotFound (108)"},
      {"an error without a name",
       {"--library", WILD_STUB_PATH, "--frames", "1"},
       {{"HALVEX_STUB_INIT_ERROR", "4242"}},
       "connection refused: error 4242"},
      // A scene named by --scene is read before connecting; one set in the
      // environment only the runtime reads.
      {"a scene the simulated runtime refuses",
       {"--frames", "1"},
       {{"HALVEX_SIM_SCENE", (scratch_ / "no-such-scene.json").string()}},
       "the simulated runtime refused the scene; its message is above "
       "(VRInitError_Init_InstallationCorrupt, 101)"},
  };
  for (const RefusedConnection &c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome result = run(c.args, c.env);
    EXPECT_EQ(result.status, 4);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    const std::vector<std::string> out = lines(result.out);
    ASSERT_EQ(out.size(), 1u) << result.out;
    EXPECT_TRUE(wellFormed(out[0], grammar().at("connect"))) << out[0];
    EXPECT_EQ(field(out[0], "connected"), "no");
  }
}

TEST_F(MonitorTest, InterruptEndsTheRunTidily) {
  const fs::path csv = scratch_ / "interrupted.csv";
  const pid_t pid = start({"--rate", "100", "--device", "0", "--csv", csv.string()}, {});
  // Interrupt once it is under way: a few frames on stdout, whichever slots
  // the grid took.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (parsePlain(readFile(scratch_ / "stdout"))["frame"] < 3 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGINT);
  const Outcome result = finish(pid);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_GE(parsePlain(result.out)["frame"], 3);
  EXPECT_EQ(lines(readFile(csv)).at(0), "time,device,x,y,z,qw,qx,qy,qz");
  EXPECT_FALSE(scratchOfMonitorLeft());
}

}  // namespace
