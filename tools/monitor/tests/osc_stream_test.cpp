// --osc received as another program receives it: UDP datagrams on the
// loopback interface, taken apart by liblo, every message compared field by
// field with what libHalvex answers for the same scene in this process.
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <test_support/simulated_runtime_test.h>

#include "osc_receiver.h"
#include "sampling/press_budget.h"
#include "stream_fixture.h"

namespace {

using halvex_test::bitsOf;
using namespace monitor_test;
using namespace stream_test;

uint32_t floatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

std::string hex(uint64_t bits) {
  char text[24];
  std::snprintf(text, sizeof text, "%" PRIx64, bits);
  return text;
}

// A message as one line, every float as its bits: equal lines are equal messages.
std::string render(const OscMessage &message) {
  std::string text = message.path + " ," + message.types;
  for (const OscArgument &argument : message.arguments) {
    text += ' ';
    if (argument.type == 'i') text += std::to_string(argument.i);
    if (argument.type == 'f') text += "f:" + hex(argument.f);
    if (argument.type == 'd') text += "d:" + hex(argument.d);
  }
  return text;
}

// The line expected for an answer of the library: it must be a widened float,
// so that the 32-bit float sent carries it exactly.
std::string floatText(double answer) {
  const float narrowed = static_cast<float>(answer);
  EXPECT_EQ(bitsOf(static_cast<double>(narrowed)), bitsOf(answer)) << answer << " is no float";
  return " f:" + hex(floatBits(narrowed));
}

std::string poseText(const Pose &pose) {
  std::string text;
  for (double value : pose) text += floatText(value);
  return text;
}

// Every message of a frame after /halvex/frame, triggers left out.
std::vector<std::string> expectedMessages(const Answers &answers) {
  std::vector<std::string> expected{"/halvex/connected ,i 1"};
  expected.push_back("/halvex/controller/left ,ifffffff " + std::to_string(answers.left) +
                     poseText(answers.poses.at(answers.left)));
  expected.push_back("/halvex/controller/right ,ifffffff " + std::to_string(answers.right) +
                     poseText(answers.poses.at(answers.right)));
  expected.push_back("/halvex/trackers ,ii " + std::to_string(answers.count) + " " +
                     std::to_string(answers.highest));
  for (uint32_t index : answers.trackers) {
    expected.push_back("/halvex/tracker/" + std::to_string(index) + " ,fffffff" +
                       poseText(answers.poses.at(index)));
  }
  for (uint32_t index : kShownDevices) {
    expected.push_back("/halvex/device/" + std::to_string(index) + " ,fffffff" +
                       poseText(answers.poses.at(index)));
  }
  std::string lost = "/halvex/lost ,";
  for (size_t k = 0; k < kLostDevices.size(); ++k) lost += 'i';
  for (uint32_t index : kLostDevices) lost += " " + std::to_string(index);
  expected.push_back(lost);
  return expected;
}

double seconds(lo_timetag time) { return time.sec + time.frac / 4294967296.0; }

std::string readFile(const std::string &path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The inodes of the process's sockets, from its file descriptors.
std::set<std::string> socketInodes(pid_t pid) {
  std::set<std::string> inodes;
  const std::string directory = "/proc/" + std::to_string(pid) + "/fd";
  DIR *fds = opendir(directory.c_str());
  if (fds == nullptr) return inodes;
  while (const dirent *entry = readdir(fds)) {
    char link[256];
    const std::string path = directory + "/" + entry->d_name;
    const ssize_t size = readlink(path.c_str(), link, sizeof link - 1);
    if (size <= 0) continue;
    const std::string target(link, static_cast<size_t>(size));
    if (target.rfind("socket:[", 0) == 0) inodes.insert(target.substr(8, target.size() - 9));
  }
  closedir(fds);
  return inodes;
}

// "protocol state" for each internet socket of the process, from /proc/PID/net.
std::vector<std::string> internetSockets(pid_t pid) {
  const std::set<std::string> inodes = socketInodes(pid);
  std::vector<std::string> found;
  for (const char *table : {"udp", "udp6", "tcp", "tcp6"}) {
    std::istringstream rows(readFile("/proc/" + std::to_string(pid) + "/net/" + table));
    std::string row;
    std::getline(rows, row);  // the header
    while (std::getline(rows, row)) {
      std::istringstream fields(row);
      std::vector<std::string> field;
      for (std::string word; fields >> word;) field.push_back(word);
      // sl local remote state tx:rx tr:when retransmits uid timeout inode ...
      if (field.size() > 9 && inodes.count(field[9]) != 0) {
        found.push_back(std::string(table) + " " + field[3]);
      }
    }
  }
  return found;
}

// One bundle per frame in order, time-tagged when it was made: the frame's
// number and time, then what the library answered, and the scene's one
// trigger press in one of them.
void expectEveryFrameIn(const std::vector<OscBundle> &bundles, const Answers &answers) {
  const std::vector<std::string> expected = expectedMessages(answers);
  const std::string trigger = "/halvex/trigger ,fff" + floatText(answers.press[0]) +
                              floatText(answers.press[1]) + floatText(answers.press[2]);
  lo_timetag started;
  lo_timetag_now(&started);
  double previousTime = 0.0, previousTag = 0.0;
  int32_t previousNumber = 0;
  int triggers = 0;
  for (size_t f = 0; f < bundles.size(); ++f) {
    const OscBundle &bundle = bundles[f];
    SCOPED_TRACE("bundle " + std::to_string(f + 1));
    EXPECT_GE(seconds(bundle.time), previousTag);  // the moment it was made, in NTP time
    EXPECT_NEAR(seconds(bundle.time), seconds(started), 60.0);
    previousTag = seconds(bundle.time);

    ASSERT_FALSE(bundle.messages.empty());
    const OscMessage &frame = bundle.messages[0];
    EXPECT_EQ(frame.path, "/halvex/frame");
    ASSERT_EQ(frame.types, "iii");  // OSC 1.0's core types only
    // The grid's numbers from 1: a frame it skipped leaves its number out.
    EXPECT_GT(frame.arguments[0].i, previousNumber);
    previousNumber = frame.arguments[0].i;
    EXPECT_GE(frame.arguments[1].i, 0);
    EXPECT_GE(frame.arguments[2].i, 0);
    EXPECT_LT(frame.arguments[2].i, 1000000);
    const double time = frame.arguments[1].i + frame.arguments[2].i / 1e6;
    EXPECT_GE(time, previousTime);
    previousTime = time;

    std::vector<std::string> rest;
    for (size_t m = 1; m < bundle.messages.size(); ++m) {
      const std::string line = render(bundle.messages[m]);
      if (line.rfind("/halvex/trigger ", 0) == 0) {
        EXPECT_EQ(line, trigger);
        ++triggers;
      } else {
        rest.push_back(line);
      }
    }
    EXPECT_EQ(rest, expected);
  }
  EXPECT_EQ(triggers, 1);
}

TEST_F(StreamTest, OscBundlesCarryWhatTheLibraryAnswers) {
  const Answers answers = askLibrary();
  ASSERT_EQ(answers.trackers.size(), 3u);
  OscReceiver receiver(AF_INET, scratch_.string());
  ASSERT_TRUE(receiver.bound());
  constexpr int kFrames = 5;
  std::vector<std::string> args = sceneArguments(kFrames);
  args.insert(args.end(), {"--osc", receiver.target()});

  // Its sockets, looked at once it is sending, in a run of its own that goes
  // on until it is stopped: nothing ends it before they are read.
  std::vector<std::string> sockets;
  {
    OscReceiver watched(AF_INET, scratch_.string());
    ASSERT_TRUE(watched.bound());
    std::vector<std::string> endless = sceneArguments(1000000);
    endless.insert(endless.end(), {"--osc", watched.target()});
    const pid_t sending = start(endless, {});
    bool stopped = false;
    const Outcome stop = finish(sending, [&] {
      watched.receive(10);
      if (stopped || watched.bundles.empty()) return;
      sockets = internetSockets(sending);
      kill(sending, SIGINT);
      stopped = true;
    });
    ASSERT_EQ(stop.status, 0) << stop.err;
  }

  const Outcome result = finish(start(args, {}), [&] { receiver.receive(10); });
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // 01 is "established": a UDP socket connected to one peer, taking nothing from others.
  EXPECT_EQ(sockets, std::vector<std::string>{"udp 01"});

  // A datagram a frame taken of the slots (a loaded machine may make the grid skip a few).
  const size_t taken = kFrames - result.skipped;
  ASSERT_GT(taken, 0u);
  EXPECT_EQ(receiver.datagrams.size(), taken);
  EXPECT_EQ(receiver.undecodable, 0);
  EXPECT_TRUE(receiver.loose.empty());
  ASSERT_EQ(receiver.bundles.size(), taken);

  expectEveryFrameIn(receiver.bundles, answers);
  // Sending goes beside the plain lines, not instead of them.
  EXPECT_EQ(lines(result.out).size(), 1 + taken * (1 + 2 + 3 + kShownDevices.size()) + 1);
}

// The frame's time as the JSON line of the same frame gives it: two integers
// that are its microseconds, or with --osc-doubles its very double.
TEST_F(StreamTest, OscFrameTimeIsTheJsonTime) {
  struct Form {
    const char *option;  // nullptr: the default
    const char *types;
  };
  for (const Form form : {Form{nullptr, "iii"}, Form{"--osc-doubles", "id"}}) {
    SCOPED_TRACE(form.types);
    OscReceiver receiver(AF_INET, scratch_.string());
    ASSERT_TRUE(receiver.bound());
    constexpr int kFrames = 4;
    std::vector<std::string> args = sceneArguments(kFrames);
    args.insert(args.end(), {"--json", "--osc", receiver.target(), "--rate", "50"});
    if (form.option != nullptr) args.push_back(form.option);
    const Outcome result = finish(start(args, {}), [&] { receiver.receive(10); });
    ASSERT_EQ(result.status, 0) << result.err;
    // A line and a bundle a frame taken of the slots (a loaded machine may
    // make the grid skip a few).
    const std::vector<std::string> json = lines(result.out);
    ASSERT_FALSE(json.empty());
    ASSERT_EQ(json.size() + result.skipped, static_cast<size_t>(kFrames));
    ASSERT_EQ(receiver.bundles.size(), json.size());
    for (size_t f = 0; f < json.size(); ++f) {
      const double time = nlohmann::json::parse(json[f]).at("time").get<double>();
      const OscMessage &frame = receiver.bundles[f].messages.at(0);
      ASSERT_EQ(frame.types, form.types);
      if (frame.types == "id") {
        EXPECT_EQ(frame.arguments[1].d, bitsOf(time));
      } else {
        const int64_t micros = std::llround(time * 1e6);
        EXPECT_EQ(frame.arguments[1].i, micros / 1000000);
        EXPECT_EQ(frame.arguments[2].i, micros % 1000000);
      }
    }
  }
}

TEST_F(StreamTest, EveryFormOfTargetGetsTheSameDatagrams) {
  const std::string dir = scratch_.string();
  OscReceiver v4(AF_INET, dir), v6(AF_INET6, dir);
  ASSERT_TRUE(v4.bound());
  std::vector<std::string> args{"--library", WILD_STUB_PATH, "--frames", "3",
                                "--rate",    "20",           "--osc",    v4.target()};
  if (v6.bound()) args.insert(args.end(), {"--osc", v6.target()});
  // A name may stand for ::1 or 127.0.0.1: a receiver on the same port for each.
  OscReceiver named4(AF_INET, dir);
  ASSERT_TRUE(named4.bound());
  OscReceiver named6(AF_INET6, dir, named4.port());
  args.insert(args.end(), {"--osc", "localhost:" + std::to_string(named4.port())});

  const Outcome result = finish(start(args, {}), [&] {
    for (OscReceiver *receiver : {&v4, &v6, &named4, &named6}) receiver->receive(2);
  });
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // A datagram a frame taken of the three slots (a loaded machine may make
  // the grid skip one).
  ASSERT_FALSE(v4.datagrams.empty());
  ASSERT_EQ(v4.datagrams.size() + result.skipped, 3u);
  EXPECT_EQ(v4.bundles.size(), v4.datagrams.size());
  if (v6.bound()) {
    EXPECT_EQ(v6.datagrams, v4.datagrams);
  }
  std::vector<std::vector<unsigned char>> named = named4.datagrams;
  named.insert(named.end(), named6.datagrams.begin(), named6.datagrams.end());
  EXPECT_EQ(named, v4.datagrams);

  // Answers no runtime gives: bits kept where a float holds them, indices as unsigned bits.
  const OscBundle &first = v4.bundles.at(0);
  std::vector<std::string> paths;
  for (const OscMessage &message : first.messages) paths.push_back(message.path);
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "/halvex/controller/left"), 0);
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "/halvex/controller/right"), 0);
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "/halvex/tracker/4294967295"), 1);
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "/halvex/tracker/63000189"), 1);  // n = 63
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "/halvex/trigger"),
            static_cast<std::ptrdiff_t>(monitor::pollsPerFrame(20)));
  for (const OscMessage &message : first.messages) {
    if (message.path == "/halvex/trackers") {
      EXPECT_EQ(render(message), "/halvex/trackers ,ii -1 -1");  // 0xFFFFFFFF twice
    }
    if (message.path == "/halvex/tracker/5") {
      // nan, 1e300, -inf, nan, -0, 4.9e-324, inf: beyond a float's range an infinity, or 0.
      EXPECT_EQ(render(message),
                "/halvex/tracker/5 ,fffffff f:7fc00000 f:7f800000 f:ff800000 f:7fc00000 "
                "f:80000000 f:0 f:7f800000");
    }
  }
  if (!v6.bound()) GTEST_SKIP() << "no IPv6 loopback here: the [::1] target was left out";
}

struct SendFailure {
  const char *name;
  int devices;          // --device 0 this often
  bool receiverThere;   // else its port is closed again before the run
  const char *message;  // the one line on stderr; "" for none
};

TEST_F(StreamTest, SendErrorsAreShownOnceAndTheRunGoesOn) {
  const SendFailure cases[] = {
      {"no receiver: normal for UDP, nothing said", 1, false, ""},
      // 1100 device messages of 64 bytes do not fit one datagram.
      {"a bundle too long for a datagram", 1100, true, "cannot send: Message too long"},
  };
  for (const SendFailure &c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<OscReceiver> receiver(std::in_place, AF_INET, scratch_.string());
    ASSERT_TRUE(receiver->bound());
    const std::string target = receiver->target();
    if (!c.receiverThere) receiver.reset();
    std::vector<std::string> args{"--library", WILD_STUB_PATH, "--frames", "4",
                                  "--rate",    "100",          "--osc",    target};
    for (int d = 0; d < c.devices; ++d) args.insert(args.end(), {"--device", "0"});
    const Outcome result =
        finish(start(args, {}), [&] { receiver ? receiver->receive(5) : (void)usleep(5000); });
    EXPECT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> err = lines(result.err);
    if (*c.message == '\0') {
      EXPECT_EQ(result.err, "");
    } else {
      ASSERT_EQ(err.size(), 1u) << result.err;
      EXPECT_EQ(err[0].rfind("halvex-monitor: --osc " + target + ": ", 0), 0u) << err[0];
      EXPECT_NE(err[0].find(c.message), std::string::npos) << err[0];
    }
    size_t frames = 0;
    for (const std::string &line : lines(result.out)) frames += line.rfind("frame ", 0) == 0;
    EXPECT_EQ(frames + result.skipped, 4u);  // a frame a slot, unless the grid skipped it
  }
}

// The table soon draws over a line on stderr: it comes again on the normal screen.
TEST_F(StreamTest, SendFailureUnderTheTableIsShownAgainAfterIt) {
  OscReceiver receiver(AF_INET, scratch_.string());
  ASSERT_TRUE(receiver.bound());
  std::vector<std::string> args{"--library", WILD_STUB_PATH, "--frames", "3",
                                "--rate",    "50",           "--osc",    receiver.target()};
  for (int d = 0; d < 1100; ++d) args.insert(args.end(), {"--device", "0"});
  TerminalSession terminal(args, baseEnvironment(), 80, 24);
  EXPECT_EQ(terminal.finish(), 0);
  const std::string &out = terminal.output();
  const size_t left = out.rfind("\x1b[?1049l");  // back on the normal screen
  ASSERT_NE(left, std::string::npos);
  const std::string message = "halvex-monitor: --osc " + receiver.target() + ": cannot send: ";
  EXPECT_NE(out.find(message, left), std::string::npos) << out.substr(left);
}

}  // namespace
