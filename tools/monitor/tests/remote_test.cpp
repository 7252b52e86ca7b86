// A host on one side, a monitor's web view on the other, over the loopback:
// a second monitor reads the first one's room through --remote, that is
// through libHalvex and the simulated runtime's remote source, as any host
// reads it with `--print-env --remote`.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <hostkit/loader_environment.h>
#include <sstream>

#include "monitor_process.h"
#include "web_client.h"

namespace {

using namespace monitor_test;
using Json = nlohmann::json;
using namespace std::chrono_literals;

constexpr char kToken[] = "remote-test-token-0123456789";

// A still room: a headset, a right controller, two trackers, one turned.
constexpr char kStillScene[] = R"({"devices": [
  {"index": 0, "class": "hmd", "motion": {"type": "static", "position": [0.0, 1.7, 0.1]}},
  {"index": 3, "class": "controller", "role": "right_hand",
   "motion": {"type": "static", "position": [0.25, 1.0, -0.5]}},
  {"index": 5, "class": "generic_tracker",
   "motion": {"type": "static", "position": [1.0, 1.25, 0.5],
              "orientation": [0.9238795, 0.0, 0.3826834, 0.0]}},
  {"index": 6, "class": "generic_tracker",
   "motion": {"type": "static", "position": [-0.75, 0.3, 1.125]}}]})";

struct Process {
  pid_t pid = -1;
  std::filesystem::path out, err;
};

// The x of each "press N time=T x=X y= z=" line.
std::vector<double> sentPresses(const std::string &plain) {
  std::vector<double> xs;
  for (const std::string &line : lines(plain)) {
    if (line.rfind("press ", 0) != 0) continue;
    const size_t at = line.find(" x=") + 3;
    xs.push_back(static_cast<float>(std::stod(line.substr(at, line.find(' ', at) - at))));
  }
  return xs;
}

class RemoteTest : public MonitorTest {
 protected:
  Process launch(const std::string &name, const std::vector<std::string> &args) {
    Process process{-1, scratch_ / (name + ".out"), scratch_ / (name + ".err")};
    Environment env = baseEnvironment();
    process.pid = fork();
    if (process.pid == 0) {
      const int out = open(process.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = open(process.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int in = open("/dev/null", O_RDONLY);
      if (out < 0 || err < 0 || in < 0) _exit(126);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      execMonitor(args, env);
    }
    return process;
  }

  static int wait(const Process &process) {
    int status = 0;
    waitpid(process.pid, &status, 0);
    return exitStatus(status);
  }

  std::filesystem::path scene(const std::string &name, const std::string &text) {
    const auto path = scratch_ / name;
    std::ofstream(path) << text;
    return path;
  }

  // The sender: the scene served at a free loopback port, at 50 Hz.
  Process sender(const std::filesystem::path &sceneFile, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--scene", sceneFile.string(), "--plain",  "--rate", "50",
                                  "--web",   "127.0.0.1:0",      "--device", "0"};
    args.insert(args.end(), extra.begin(), extra.end());
    return launch("sender", args);
  }

  std::string urlOf(const Process &process, web_test::Address &address) {
    const auto found = web_test::waitForWebAddress(process.out, [] { return true; });
    if (!found) return "";
    address = *found;
    return "http://" + web_test::authority(address) + "/frames";
  }

  static std::vector<Json> jsonLines(const std::filesystem::path &file) {
    std::vector<Json> frames;
    for (const std::string &line : lines(readFile(file))) frames.push_back(Json::parse(line));
    return frames;
  }

  // Waits until `file` holds at least `count` lines, 30 s at most.
  static bool waitForLines(const std::filesystem::path &file, size_t count) {
    return waitFor([&] { return lines(readFile(file)).size() >= count; });
  }

  // Waits until `done`, 30 s at most.
  static bool waitFor(const std::function<bool()> &done) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (done()) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  // The --json frames a running monitor has written so far (a line it is
  // still writing is left out).
  static std::vector<Json> framesSoFar(const std::filesystem::path &file) {
    std::vector<Json> frames;
    for (const std::string &line : lines(readFile(file))) {
      Json frame = Json::parse(line, nullptr, false);
      if (!frame.is_discarded()) frames.push_back(std::move(frame));
    }
    return frames;
  }

  // The x of every press in `frames`, in order.
  static std::vector<double> pressesRead(const std::vector<Json> &frames) {
    std::vector<double> xs;
    for (const Json &frame : frames) {
      for (const Json &press : frame["trigger"]) xs.push_back(press["x"].get<double>());
    }
    return xs;
  }

  // Whether a frame from the `from`th on counts `trackers` generic trackers.
  static bool anyCounts(const std::vector<Json> &frames, size_t from, int trackers) {
    for (size_t f = from; f < frames.size(); ++f) {
      if (frames[f]["trackers"]["count"] == trackers) return true;
    }
    return false;
  }

  // The "frame N ..." lines a monitor's plain output holds: the frames it took.
  static size_t framesTaken(const std::filesystem::path &file) {
    const std::vector<std::string> all = lines(readFile(file));
    return static_cast<size_t>(std::count_if(all.begin(), all.end(), [](const std::string &line) {
      return line.rfind("frame ", 0) == 0;
    }));
  }

  // Waits until the host has read the sender's last press: whatever was sent
  // before the sender's end has reached it.
  static bool waitForTheLastPress(const Process &room, const Process &host) {
    const std::vector<double> sent = sentPresses(readFile(room.out));
    if (sent.empty()) return false;
    return waitFor([&] {
      const std::vector<double> read = pressesRead(framesSoFar(host.out));
      return !read.empty() && read.back() == sent.back();
    });
  }
};

void expectSamePose(const Json &sent, const Json &read, const std::string &where) {
  SCOPED_TRACE(where);
  ASSERT_TRUE(read.is_object()) << read;
  EXPECT_EQ(read["index"], sent["index"]);
  // The position is the runtime's float, exactly; the quaternion comes back
  // from the matrix made of it, to a float's precision.
  for (const char *key : {"x", "y", "z"}) EXPECT_EQ(read[key], sent[key]) << key;
  for (const char *key : {"qw", "qx", "qy", "qz"}) {
    EXPECT_NEAR(read[key].get<double>(), sent[key].get<double>(), 1e-6) << key;
  }
}

TEST_F(RemoteTest, AStillRoomReadsAsTheSenderServesIt) {
  const Process room = sender(scene("still.json", kStillScene));
  web_test::Address address;
  const std::string url = urlOf(room, address);
  ASSERT_NE(url, "") << readFile(room.err);
  std::string sent;
  web_test::readEvents(address, [&](const std::string &data) {
    sent = data;
    return true;
  });
  const Process host =
      launch("host", {"--remote", url, "--json", "--frames", "5", "--device", "0"});
  const int hostStatus = wait(host);
  kill(room.pid, SIGINT);
  EXPECT_EQ(wait(room), 0) << readFile(room.err);
  ASSERT_EQ(hostStatus, 0) << readFile(host.err);

  const Json truth = Json::parse(sent);
  // A line a slot of the grid, unless a loaded machine made it skip the slot.
  const std::vector<Json> frames = jsonLines(host.out);
  ASSERT_FALSE(frames.empty());
  ASSERT_EQ(frames.size() + skippedFrames(readFile(host.err)), 5u) << readFile(host.err);
  const Json &read = frames.back();
  EXPECT_EQ(read["connected"], true);
  EXPECT_EQ(read["left"], nullptr);
  expectSamePose(truth["right"], read["right"], "right");
  EXPECT_EQ(read["trackers"]["count"], truth["trackers"]["count"]);
  EXPECT_EQ(read["trackers"]["highest"], truth["trackers"]["highest"]);
  ASSERT_EQ(read["trackers"]["devices"].size(), 2u);
  for (size_t n = 0; n < 2; ++n) {
    expectSamePose(truth["trackers"]["devices"][n], read["trackers"]["devices"][n],
                   "tracker " + std::to_string(n));
  }
  expectSamePose(truth["devices"][0], read["devices"][0], "headset");
}

// Which device is which: classes (a base station asked for with --device),
// serials and a tracker whose pose is lost, read by a host through the
// remote runtime exactly as the sender's runtime serves them. The host's
// own web view tells what its runtime answers.
TEST_F(RemoteTest, ClassesSerialsAndValidityReadAsTheSenderServesThem) {
  constexpr char kScene[] = R"({"devices": [
  {"index": 0, "class": "hmd", "label": "HMD-A1",
   "motion": {"type": "static", "position": [0.0, 1.7, 0.1]}},
  {"index": 2, "class": "tracking_reference", "label": "LHB-77",
   "motion": {"type": "static", "position": [2.0, 2.5, 2.0]}},
  {"index": 3, "class": "controller", "role": "left_hand", "label": "CTL-L",
   "motion": {"type": "static", "position": [-0.25, 1.0, -0.5]}},
  {"index": 5, "class": "generic_tracker", "label": "TRK-5",
   "motion": {"type": "static", "position": [1.0, 1.25, 0.5]}},
  {"index": 6, "class": "generic_tracker", "label": "TRK-6",
   "pose_lost": [{"from": 0.3, "to": 1000.0}],
   "motion": {"type": "static", "position": [1.0, 1.5, 0.5]}}]})";
  const Process room = sender(scene("identity.json", kScene), {"--device", "2"});
  web_test::Address address;
  const std::string url = urlOf(room, address);
  ASSERT_NE(url, "") << readFile(room.err);
  const Process host = launch("host", {"--remote", url, "--plain", "--web", "127.0.0.1:0",
                                       "--device", "0", "--device", "2", "--device", "6"});
  web_test::Address hostAddress;
  ASSERT_NE(urlOf(host, hostAddress), "") << readFile(host.err);

  // Once the tracker's loss has reached the host: what the host's runtime
  // says of each device, beside what the sender's says.
  auto devicesOnceLost = [](const web_test::Address &from) {
    std::string devices;
    int frames = 0, sinceLoss = 0;
    web_test::readNamedEvents(from, [&](const std::string &name, const std::string &data) {
      if (name == "devices") devices = data;
      if (name != "message") return false;
      ++frames;
      if (devices.find(R"("TRK-6","role":null,"connected":true,"valid":false)") !=
          std::string::npos) {
        ++sinceLoss;
      }
      return sinceLoss == 3 || frames > 2000;
    });
    return devices;
  };
  const std::string read = devicesOnceLost(hostAddress);
  const std::string sent = devicesOnceLost(address);
  kill(host.pid, SIGINT);
  EXPECT_EQ(wait(host), 0) << readFile(host.err);
  kill(room.pid, SIGINT);
  EXPECT_EQ(wait(room), 0) << readFile(room.err);

  const Json expected = Json::parse(R"({"devices": [
    {"index": 0, "class": "hmd", "serial": "HMD-A1", "role": null, "connected": true, "valid": true},
    {"index": 2, "class": "tracking_reference", "serial": "LHB-77", "role": null, "connected": true,
     "valid": true},
    {"index": 3, "class": "controller", "serial": "CTL-L", "role": "left_hand", "connected": true,
     "valid": true},
    {"index": 5, "class": "generic_tracker", "serial": "TRK-5", "role": null, "connected": true,
     "valid": true},
    {"index": 6, "class": "generic_tracker", "serial": "TRK-6", "role": null, "connected": true,
     "valid": false}]})");
  ASSERT_FALSE(sent.empty());
  ASSERT_FALSE(read.empty()) << readFile(host.err);
  EXPECT_EQ(Json::parse(sent), expected);
  EXPECT_EQ(Json::parse(read), expected);
}

// Presses each at a place of its own, from 1.5 s (or `from`) every 0.1 s, so the host's
// list can be laid beside the sender's.
std::string pressScene(double from = 1.5) {
  std::string events;
  for (int i = 0; i < 30; ++i) {
    if (!events.empty()) events += ",\n";
    const std::string x = std::to_string(i) + "e-2";
    events += R"({"time": )" + std::to_string(from + 0.1 * i) +
              R"(, "device": 3, "type": "button_press", "button": "trigger", "position": [)" + x +
              ", 1.0, -0.5]}";
  }
  return std::string(R"({"devices": [
  {"index": 3, "class": "controller", "role": "right_hand",
   "motion": {"type": "static", "position": [0.25, 1.0, -0.5]}},
  {"index": 5, "class": "generic_tracker",
   "motion": {"type": "static", "position": [1.0, 1.25, 0.5]}}],
  "events": [)") +
         events + "]}";
}

TEST_F(RemoteTest, EveryPressOnceAndSilenceMakesPosesInvalidUntilFramesReturn) {
  const Process room = sender(scene("presses.json", pressScene()), {"--frames", "250"});
  web_test::Address address;
  const std::string url = urlOf(room, address);
  ASSERT_NE(url, "") << readFile(room.err);
  const Process host = launch("host", {"--remote", url, "--json", "--rate", "50"});
  ASSERT_TRUE(waitForLines(host.out, 5)) << readFile(host.err);

  // Once the host reads the tracker, the sender stops until the host has
  // seen its stream silent (the link stays). With no press made by then, the
  // host's stream was open before the first (the sender writes a frame's
  // lines before serving it).
  EXPECT_TRUE(waitFor([&] { return anyCounts(framesSoFar(host.out), 0, 1); }))
      << readFile(host.err);
  const bool beforePresses = sentPresses(readFile(room.out)).empty();
  kill(room.pid, SIGSTOP);
  const size_t stoppedAt = framesSoFar(host.out).size();
  EXPECT_TRUE(waitFor([&] { return anyCounts(framesSoFar(host.out), stoppedAt, 0); }))
      << readFile(host.err);
  kill(room.pid, SIGCONT);
  EXPECT_EQ(wait(room), 0) << readFile(room.err);
  // What the sender streamed before its end reaches the host.
  EXPECT_TRUE(waitForTheLastPress(room, host)) << readFile(host.err);
  kill(host.pid, SIGINT);
  EXPECT_EQ(wait(host), 0) << readFile(host.err);

  const std::vector<double> sent = sentPresses(readFile(room.out));
  ASSERT_EQ(sent.size(), 30u);
  const std::vector<Json> frames = jsonLines(host.out);
  const std::vector<double> read = pressesRead(frames);
  std::vector<int> trackerCounts;
  for (const Json &frame : frames) trackerCounts.push_back(frame["trackers"]["count"].get<int>());
  // Every press from the host's first on, once, in order: all of them when
  // the host came before the first.
  ASSERT_FALSE(read.empty());
  if (beforePresses) {
    EXPECT_EQ(read.size(), sent.size());
  }
  ASSERT_LE(read.size(), sent.size());
  const std::vector<double> tail(sent.end() - static_cast<long>(read.size()), sent.end());
  EXPECT_EQ(read, tail);

  // Tracked, then silent (every pose invalid: no tracker counts), then tracked again.
  const auto tracked = std::find(trackerCounts.begin(), trackerCounts.end(), 1);
  const auto silent = std::find(tracked, trackerCounts.end(), 0);
  const auto back = std::find(silent, trackerCounts.end(), 1);
  EXPECT_NE(back, trackerCounts.end()) << "tracker counts: " << Json(trackerCounts);
}

// A TCP relay on the loopback between the host and the sender that can be
// cut: the connection relayed is closed at once, and while cut, those that
// come are closed as they come, as a link that went down.
class Relay {
 public:
  // Listens on [::1] at the sender's port: an authority the sender answers
  // to (it refuses a Host it does not know), on another address.
  explicit Relay(int target) : target_(target) {
    listen_ = socket(AF_INET6, SOCK_STREAM, 0);
    sockaddr_in6 at{};
    at.sin6_family = AF_INET6;
    at.sin6_addr = in6addr_loopback;
    at.sin6_port = htons(static_cast<uint16_t>(target));
    if (listen_ < 0 || bind(listen_, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0 ||
        listen(listen_, 8) != 0) {
      return;
    }
    listening_ = true;
    thread_ = std::thread([this] { run(); });
  }
  ~Relay() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    closePair();
    if (listen_ >= 0) close(listen_);
  }
  bool listening() const { return listening_; }
  void cut(bool down) { down_ = down; }
  int relayed() const { return relayed_; }
  // Connections that came while cut, and were closed.
  int refused() const { return refused_; }

 private:
  void closePair() {
    for (int &fd : pair_) {
      if (fd >= 0) close(fd);
      fd = -1;
    }
  }
  void run() {
    char chunk[16384];
    while (!stop_) {
      if (down_ && pair_[0] >= 0) closePair();
      pollfd fds[3] = {{listen_, POLLIN, 0}, {pair_[0], POLLIN, 0}, {pair_[1], POLLIN, 0}};
      if (poll(fds, 3, 20) <= 0) continue;  // the bound only lets stop_ and down_ be seen
      if (fds[0].revents & POLLIN) {
        const int client = accept(listen_, nullptr, nullptr);
        if (client >= 0 && down_) {
          close(client);
          ++refused_;
        } else if (client >= 0) {
          closePair();
          pair_[0] = client;
          pair_[1] = socket(AF_INET, SOCK_STREAM, 0);
          sockaddr_in to{};
          to.sin_family = AF_INET;
          to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
          to.sin_port = htons(static_cast<uint16_t>(target_));
          if (connect(pair_[1], reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) closePair();
          ++relayed_;
        }
      }
      for (int side = 0; side < 2; ++side) {
        if (pair_[side] < 0 || !(fds[1 + side].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t got = read(pair_[side], chunk, sizeof chunk);
        bool ok = got > 0;
        for (ssize_t sent = 0; ok && sent < got;) {
          const ssize_t n = write(pair_[1 - side], chunk + sent, static_cast<size_t>(got - sent));
          ok = n > 0;
          sent += n;
        }
        if (!ok) {
          closePair();
          break;
        }
      }
    }
  }

  int target_;
  int listen_ = -1;
  bool listening_ = false;
  int pair_[2] = {-1, -1};
  std::atomic<bool> down_{false}, stop_{false};
  std::atomic<int> relayed_{0}, refused_{0};
  std::thread thread_;
};

// The link cut for a second while the sender's presses go on: the host
// reconnects, gives the last frame it got, and the sender resumes after it,
// so every press arrives, once, in order.
TEST_F(RemoteTest, NoPressIsLostOrDoubledAcrossACutLink) {
  const Process room = sender(scene("presses.json", pressScene(3.0)), {"--frames", "400"});
  web_test::Address address;
  ASSERT_NE(urlOf(room, address), "") << readFile(room.err);
  Relay relay(address.port);
  if (!relay.listening()) {
    kill(room.pid, SIGINT);
    wait(room);
    GTEST_SKIP() << "no IPv6 loopback to relay on";
  }
  const std::string url = "http://[::1]:" + std::to_string(address.port) + "/frames";
  const Process host = launch("host", {"--remote", url, "--json", "--rate", "50"});
  ASSERT_TRUE(waitForLines(host.out, 5)) << readFile(host.err);
  // Once the sender's frames reach the host (its tracker is counted): when
  // the sender has made no press yet, the host's stream was open before the
  // first press went out (the sender writes a frame's lines before serving
  // it), so the host must read them all; a machine too loaded to connect in
  // time reads every press from its first on.
  ASSERT_TRUE(waitFor([&] { return anyCounts(framesSoFar(host.out), 0, 1); }))
      << readFile(host.err);
  const bool beforePresses = sentPresses(readFile(room.out)).empty();

  // Among the presses, once the host has read one, though late is fine too.
  EXPECT_TRUE(waitFor([&] { return !pressesRead(framesSoFar(host.out)).empty(); }))
      << readFile(host.err);
  // The sender held up for longer than a period skips frames of its grid:
  // its frame numbers run ahead of the ids it streams, which a resuming
  // host must go by.
  kill(room.pid, SIGSTOP);
  std::this_thread::sleep_for(300ms);
  kill(room.pid, SIGCONT);
  // Cut until the host has tried again and been turned away.
  relay.cut(true);
  EXPECT_TRUE(waitFor([&] { return relay.refused() > 0; })) << readFile(host.err);
  relay.cut(false);
  EXPECT_EQ(wait(room), 0) << readFile(room.err);
  EXPECT_TRUE(waitForTheLastPress(room, host)) << readFile(host.err);
  kill(host.pid, SIGINT);
  EXPECT_EQ(wait(host), 0) << readFile(host.err);

  EXPECT_GE(relay.relayed(), 2);  // connected again after the cut
  const std::vector<double> sent = sentPresses(readFile(room.out));
  ASSERT_EQ(sent.size(), 30u);
  const std::vector<double> read = pressesRead(jsonLines(host.out));
  if (beforePresses) {
    EXPECT_EQ(read, sent);
  } else {  // connected among the presses: every press from then on
    ASSERT_FALSE(read.empty());
    const std::vector<double> tail(sent.end() - static_cast<long>(read.size()), sent.end());
    EXPECT_EQ(read, tail);
  }
  EXPECT_EQ(readFile(host.err).find("missed"), std::string::npos) << readFile(host.err);
}

// A cut longer than the sender's ring lasts (256 frames, 1.3 s at 200 Hz;
// the cut ends once the sender has taken more than that many frames since it
// began, counted by its lines, as a loaded machine makes its grid skip
// slots): the host reads on from the latest frame and says, in one line,
// which it missed. The sender is stopped once the host has said it.
TEST_F(RemoteTest, FramesGoneDuringACutAreNamedOnceTheLinkReturns) {
  const Process room =
      sender(scene("still.json", kStillScene), {"--rate", "200", "--frames", "12000"});
  web_test::Address address;
  ASSERT_NE(urlOf(room, address), "") << readFile(room.err);
  Relay relay(address.port);
  if (!relay.listening()) {
    kill(room.pid, SIGINT);
    wait(room);
    GTEST_SKIP() << "no IPv6 loopback to relay on";
  }
  const std::string url = "http://[::1]:" + std::to_string(address.port) + "/frames";
  const Process host = launch("host", {"--remote", url, "--json", "--rate", "50"});
  ASSERT_TRUE(waitForLines(host.out, 5)) << readFile(host.err);
  relay.cut(true);
  const size_t cutAt = framesTaken(room.out);
  EXPECT_TRUE(waitFor([&] { return framesTaken(room.out) > cutAt + 300; })) << readFile(room.err);
  relay.cut(false);
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (readFile(host.err).find("were missed") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  kill(host.pid, SIGINT);
  EXPECT_EQ(wait(host), 0) << readFile(host.err);
  kill(room.pid, SIGINT);
  EXPECT_EQ(wait(room), 0) << readFile(room.err);

  const std::vector<std::string> said = lines(readFile(host.err));
  ASSERT_EQ(std::count_if(said.begin(), said.end(),
                          [](const std::string &line) {
                            return line.find("were missed while reconnecting") != std::string::npos;
                          }),
            1)
      << readFile(host.err);
}

TEST_F(RemoteTest, AStreamWithATokenIsReadOnlyWithIt) {
  const Process room = sender(scene("still.json", kStillScene), {"--web-token", kToken});
  web_test::Address address;
  const std::string url = urlOf(room, address);
  ASSERT_NE(url, "") << readFile(room.err);
  struct Case {
    std::string url;
    int status;
    std::string said;
  };
  const Case cases[] = {
      {url, 4, "401"},
      {url + "?token=remote-test-token-0123456780", 4, "401"},
      {url + "?token=" + kToken, 0, ""},
      {"http://127.0.0.1:1/frames", 4, "no frame from http://127.0.0.1:1/frames within 2 s"},
  };
  // As a header too; the page and its scripts need none.
  const auto one = [](const std::string &) { return true; };
  EXPECT_EQ(
      web_test::readEvents(address, one, {{"Authorization", std::string("Bearer ") + kToken}}),
      200);
  EXPECT_EQ(web_test::readEvents(address, one, {{"Authorization", "Bearer not-the-token-012345"}}),
            401);
  const auto page = web_test::get(address, "/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.url);
    const Process host = launch("host", {"--remote", c.url, "--json", "--frames", "3"});
    const int status = wait(host);
    const std::string err = readFile(host.err);
    EXPECT_EQ(status, c.status) << err;
    EXPECT_NE(err.find(c.said), std::string::npos) << err;
    // The token is never printed, whatever the outcome.
    EXPECT_EQ(err.find(kToken), std::string::npos) << err;
    EXPECT_EQ(readFile(room.err).find(kToken), std::string::npos);
  }
  // A scene can name the remote room in place of devices of its own.
  const auto remoteScene =
      scene("remote.json", R"({"remote": ")" + url + "?token=" + kToken + R"("})");
  const Process host = launch("host", {"--scene", remoteScene.string(), "--json", "--frames", "3"});
  EXPECT_EQ(wait(host), 0) << readFile(host.err);
  const std::vector<Json> frames = jsonLines(host.out);
  ASSERT_FALSE(frames.empty());
  ASSERT_EQ(frames.size() + skippedFrames(readFile(host.err)), 3u) << readFile(host.err);
  EXPECT_EQ(frames.back()["trackers"]["count"], 2);

  kill(room.pid, SIGINT);
  EXPECT_EQ(wait(room), 0) << readFile(room.err);
}

// A sender of its own on the loopback, hostile or broken: it answers each
// connection with a stream's head and then `stream(n)` for n = 0, 1, ... (a
// frame's event and whatever the row adds), one every 20 ms, until the host
// hangs up or the sender is let go.
class FakeSender {
 public:
  explicit FakeSender(std::function<std::string(uint64_t)> stream) : stream_(std::move(stream)) {
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    if (listen_ < 0 || bind(listen_, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0 ||
        listen(listen_, 4) != 0 ||
        getsockname(listen_, reinterpret_cast<sockaddr *>(&at), &length) != 0) {
      return;
    }
    port_ = ntohs(at.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  ~FakeSender() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listen_ >= 0) close(listen_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/frames"; }
  bool listening() const { return port_ != 0; }

 private:
  static bool send(int fd, const std::string &bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
      const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }
  void run() {
    while (!stop_) {
      pollfd waiting{listen_, POLLIN, 0};
      if (poll(&waiting, 1, 20) <= 0) continue;  // the bound only lets stop_ be seen
      const int client = accept(listen_, nullptr, nullptr);
      if (client < 0) continue;
      char head[8192];
      bool ok = recv(client, head, sizeof head, 0) > 0 &&
                send(client,
                     "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n"
                     "Connection: close\r\n\r\n");
      auto next = std::chrono::steady_clock::now();
      for (uint64_t n = 0; ok && !stop_ && n < 3000; ++n) {  // 60 s at most
        ok = send(client, stream_(n));
        next += 20ms;
        std::this_thread::sleep_until(next);
      }
      close(client);
    }
  }

  std::function<std::string(uint64_t)> stream_;
  int listen_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A frame's event: the right hand at 4 and the tracker at 5 as a sender
// serves them, beside `bad` (a tracker at 6, with its keys after its index,
// when not empty), `press` (a trigger press's keys, when not empty) and
// `matrix` (when not empty, the frame's slots: 4 and 5 as above, 6 with
// these keys after its index).
std::string frameEvent(uint64_t number, const std::string &bad, const std::string &press,
                       const std::string &matrix = "") {
  std::string trackers = R"({"index":5,"x":1,"y":1.25,"z":0.5,"qw":1,"qx":0,"qy":0,"qz":0})";
  if (!bad.empty()) trackers += R"(,{"index":6,)" + bad + "}";
  return "id: " + std::to_string(number) + "\ndata: {\"frame\":" + std::to_string(number) +
         R"(,"time":0,"connected":true,"left":null,)" +
         R"("right":{"index":4,"x":0.25,"y":1,"z":-0.5,"qw":1,"qx":0,"qy":0,"qz":0},)" +
         R"("trackers":{"count":2,"highest":6,"devices":[)" + trackers +
         R"(]},"devices":[],"trigger":[)" + (press.empty() ? "" : "{" + press + "}") + "]" +
         (matrix.empty()
              ? ""
              : R"(,"slots":[{"index":4,"m":[1,0,0,0.25,0,1,0,1,0,0,1,-0.5],"valid":true},)"
                R"({"index":5,"m":[1,0,0,1,0,1,0,1.25,0,0,1,0.5],"valid":true},)"
                R"({"index":6,)" +
                    matrix + "}]") +
         "}\n\n";
}

// Whether every number of `json` is finite and within the scene's limits
// (the monitor writes a value that is not finite as null, its only null
// beside a hand no device holds).
bool servedValuesHold(const Json &json, const std::string &key = "") {
  if (json.is_null()) return key == "left" || key == "right";
  if (json.is_number_float()) return std::abs(json.get<double>()) <= 1000.0;
  if (json.is_object()) {
    for (const auto &[name, value] : json.items()) {
      // The time and the clocks' readings are no pose values.
      if (name != "time" && name != "start" && !servedValuesHold(value, name)) return false;
    }
  }
  if (json.is_array()) {
    for (const Json &value : json) {
      if (!servedValuesHold(value)) return false;
    }
  }
  return true;
}

// A table of hostile senders, each read by a host for 50 frames: what the
// host's libHalvex answers (its --json) serves no value beyond a scene's as
// valid (the tracker sent so is not counted, the other one is; no press
// from such a position), and the host's stderr names the fault once and
// stays a few lines long, however often the sender repeats it.
TEST_F(RemoteTest, AHostileSenderGetsNoValueServedAndFewLinesSaid) {
  const std::string good = R"("x":0,"y":1,"z":0,"qw":1,"qx":0,"qy":0,"qz":0)";
  const std::string gaps = [] {
    std::string flood;
    for (int i = 0; i < 1000; ++i) flood += "event: gap\ndata: {\"first\":1,\"last\":2}\n\n";
    return flood;
  }();
  struct Case {
    const char *what;
    std::string bad, press;
    bool flood;
    int trackers;  // the host's count once frames flow
    const char *said;
    std::string matrix = "";  // tracker 6's slot, when the frames carry slots
  };
  const Case cases[] = {
      {"a flood of gap events", good, "", true, 2, "were missed while reconnecting"},
      {"1e39 as a coordinate", R"("x":1e39,"y":1,"z":0,"qw":1,"qx":0,"qy":0,"qz":0)", "", false, 1,
       "device 6's pose lies beyond the scene's limit"},
      {"1e300 as a coordinate", R"("x":0,"y":1e300,"z":0,"qw":1,"qx":0,"qy":0,"qz":0)", "", false,
       1, "device 6's pose lies beyond the scene's limit"},
      {"null as a coordinate", R"("x":0,"y":null,"z":0,"qw":1,"qx":0,"qy":0,"qz":0)", "", false, 1,
       "device 6's pose is no number"},
      {"a quaternion of length 1e20", R"("x":0,"y":1,"z":0,"qw":1e20,"qx":0,"qy":0,"qz":0)", "",
       false, 1, "device 6's pose lies beyond the scene's limit"},
      {"a quaternion of length 2", R"("x":0,"y":1,"z":0,"qw":2,"qx":0,"qy":0,"qz":0)", "", false, 1,
       "device 6's pose turns by a quaternion whose length is not 1"},
      {"a press at 1e39", good, R"("x":1e39,"y":1,"z":0)", false, 2,
       "a trigger press's position lies beyond the scene's limit"},
      {"a press at null", good, R"("x":0,"y":null,"z":0)", false, 2,
       "a trigger press's position is no number"},
      {"a matrix that stretches", good, "", false, 1,
       "device 6's pose is a matrix whose rotation part does not rotate",
       R"("m":[2,0,0,0,0,2,0,1,0,0,2,0],"valid":true)"},
      {"a matrix that mirrors", good, "", false, 1,
       "device 6's pose is a matrix whose rotation part does not rotate",
       R"("m":[-1,0,0,0,0,1,0,1,0,0,1,0],"valid":true)"},
      {"a matrix at 1e39", good, "", false, 1, "device 6's pose lies beyond the scene's limit",
       R"("m":[1,0,0,1e39,0,1,0,1,0,0,1,0],"valid":true)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FakeSender sender([&c, &gaps](uint64_t n) {
      return frameEvent(n + 1, c.bad, c.press, c.matrix) + (c.flood ? gaps : std::string());
    });
    ASSERT_TRUE(sender.listening());
    const auto began = std::chrono::steady_clock::now();
    const Process host =
        launch("host", {"--remote", sender.url(), "--json", "--rate", "50", "--frames", "50"});
    ASSERT_EQ(wait(host), 0) << readFile(host.err).substr(0, 4096);
    // A kind is named again at most every 10 s: once, unless the run was long.
    const auto named = 1 + (std::chrono::steady_clock::now() - began) / 10s;
    const std::vector<Json> frames = jsonLines(host.out);
    // 50 slots of the grid; a loaded machine may skip a few.
    ASSERT_LE(frames.size(), 50u);
    ASSERT_FALSE(frames.empty());
    for (const Json &frame : frames) {
      ASSERT_TRUE(servedValuesHold(frame)) << frame;
      EXPECT_EQ(frame["trigger"], Json::array()) << frame;
    }
    // The trackers whose values hold are counted, and only those.
    int most = 0;
    for (const Json &frame : frames) most = std::max(most, frame["trackers"]["count"].get<int>());
    EXPECT_EQ(most, c.trackers) << frames.back();
    const std::string err = readFile(host.err);
    EXPECT_LE(err.size(), 2048u * static_cast<size_t>(named)) << err.substr(0, 4096);
    const std::vector<std::string> said = lines(err);
    const auto lines = std::count_if(said.begin(), said.end(), [&](const std::string &line) {
      return line.find(c.said) != std::string::npos;
    });
    EXPECT_GE(lines, 1) << err.substr(0, 4096);
    EXPECT_LE(lines, named) << err.substr(0, 4096);
  }
}

// A host beside a still room and a host reading the same room through a
// sender, laid side by side answer by answer: all sixteen exports, those of
// a slot for all 64 slots, every float in hex. The sender sends each slot's
// matrix as its runtime has it, so the two agree to the bit, the quaternions
// the library computes from the matrix included. A sender of the older form
// (its frames without "slots", its devices event without "others") is read
// as before: positions to the bit, rotations rebuilt from its quaternions.
class ExactRemoteTest : public RemoteTest {
 protected:
  // The answers of a host run with `extra` in its environment, the loader
  // pointed at the simulated runtime; empty when it failed (said in `error`).
  std::vector<std::string> answers(const std::string &name, const Environment &extra,
                                   std::string &error) {
    const std::optional<hostkit::LoaderScratch> loader =
        hostkit::makeLoaderScratch("halvex-exact-" + name, error);
    if (!loader) return {};
    Environment env = baseEnvironment();
    for (const auto &variable : hostkit::loaderVariables(HALVEX_SIM_RUNTIME_DIR, *loader)) {
      env.push_back(variable);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    const std::filesystem::path out = scratch_ / (name + ".answers"),
                                err = scratch_ / (name + ".answers-err");
    const pid_t pid = fork();
    if (pid == 0) {
      const int in = open("/dev/null", O_RDONLY);
      const int to = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int said = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || to < 0 || said < 0) _exit(126);
      dup2(in, 0);
      dup2(to, 1);
      dup2(said, 2);
      unsetenv("HALVEX_SIM_SCENE");
      unsetenv("HALVEX_SIM_REMOTE");
      for (const auto &[variable, value] : env) setenv(variable.c_str(), value.c_str(), 1);
      execl(EXPORTS_ANSWERS_PATH, EXPORTS_ANSWERS_PATH, static_cast<char *>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::error_code ignored;
    std::filesystem::remove_all(loader->directory, ignored);
    if (exitStatus(status) != 0) {
      error = name + " answered with status " + std::to_string(exitStatus(status)) + ": " +
              readFile(err);
      return {};
    }
    return lines(readFile(out));
  }
};

// What each slot of the still room holds, by index; every other slot is empty.
struct StillSlot {
  int index;
  const char *what;
};
const StillSlot kStillSlots[] = {
    {0, "a headset turned 45 degrees"},
    {1, "a base station"},
    {3, "the left controller"},
    {4, "the right controller, turned, pressed"},
    {5, "a tracker"},
    {6, "a tracker turned about two axes"},
    {7, "a tracker never tracked"},
    {12, "an empty slot the sender asks for with --device"},
};

constexpr char kExactScene[] = R"({"devices": [
  {"index": 0, "class": "hmd", "motion": {"type": "static", "position": [0.1, 1.7, -0.2],
   "orientation": [0.9238795, 0.0, 0.3826834, 0.0]}},
  {"index": 1, "class": "tracking_reference",
   "motion": {"type": "static", "position": [-2.2, 2.5, -2.2],
              "orientation": [0.8660254, 0.0, -0.5, 0.0]}},
  {"index": 3, "class": "controller", "role": "left_hand",
   "motion": {"type": "static", "position": [-0.3, 1.05, -0.35]}},
  {"index": 4, "class": "controller", "role": "right_hand",
   "motion": {"type": "static", "position": [0.3, 1.1, -0.4],
              "orientation": [0.5, -0.5, 0.5, -0.5]}},
  {"index": 5, "class": "generic_tracker",
   "motion": {"type": "static", "position": [-0.6, 0.1, 0.8]}},
  {"index": 6, "class": "generic_tracker",
   "motion": {"type": "static", "position": [0.7, 1.3, 0.9], "orientation": [0.2, 0.0, 0.9, 0.1]}},
  {"index": 7, "class": "generic_tracker", "pose_lost": [{"from": 0, "to": 1e6}],
   "motion": {"type": "static", "position": [1.5, 2.25, 0.5]}}],
 "events": [)";

std::string exactScene() {
  std::string scene = kExactScene;
  for (int i = 0; i < 60; ++i) {
    scene += std::string(i == 0 ? "" : ",\n") + R"({"time": )" + std::to_string(0.5 * i) +
             R"(, "device": 4, "type": "button_press", "button": "trigger"})";
  }
  return scene + "]}";
}

// The line of `all` about `slot` ("slot N ..."), or the first one starting with `question`.
std::string answerTo(const std::vector<std::string> &all, const std::string &question) {
  for (const std::string &line : all) {
    if (line.rfind(question + " ", 0) == 0) return line;
  }
  return "";
}

// The numbers of an answer line after its `label`.
std::vector<double> numbersAfter(const std::string &line, const std::string &label) {
  std::vector<double> numbers;
  const size_t at = line.find(" " + label + " ");
  if (at == std::string::npos) return numbers;
  std::istringstream rest(line.substr(at + label.size() + 2));
  std::string word;
  while (rest >> word && word.find_first_of("0123456789") != std::string::npos &&
         std::isalpha(static_cast<unsigned char>(word[0])) == 0) {
    numbers.push_back(std::strtod(word.c_str(), nullptr));
  }
  return numbers;
}

TEST_F(ExactRemoteTest, AHostReadingTheRoomAnswersAsAHostBesideIt) {
  const std::filesystem::path room = scene("exact.json", exactScene());
  std::string error;
  const std::vector<std::string> beside = answers("beside", {{"HALVEX_SIM_SCENE", room}}, error);
  ASSERT_EQ(beside.size(), 71u) << error;

  const Process sending = sender(room, {"--device", "12"});
  web_test::Address address;
  const std::string url = urlOf(sending, address);
  ASSERT_NE(url, "") << readFile(sending.err);
  const std::vector<std::string> remote = answers("remote", {{"HALVEX_SIM_REMOTE", url}}, error);
  // The sender's latest frame and devices event, for the older form below.
  std::string devices, frame;
  web_test::readNamedEvents(address, [&](const std::string &name, const std::string &data) {
    if (name == "devices") devices = data;
    if (name == "message") frame = data;
    return !frame.empty();
  });
  kill(sending.pid, SIGINT);
  EXPECT_EQ(wait(sending), 0) << readFile(sending.err);
  ASSERT_EQ(remote.size(), beside.size()) << error;

  // The room's own answers first, then each slot's: those of the table
  // named, every other slot empty on both sides.
  for (size_t line = 0; line < 7; ++line) EXPECT_EQ(remote[line], beside[line]);
  for (int index = 0; index < 64; ++index) {
    std::string what = "an empty slot";
    for (const StillSlot &slot : kStillSlots) {
      if (slot.index == index) what = slot.what;
    }
    const std::string question = "slot " + std::to_string(index);
    EXPECT_EQ(answerTo(remote, question), answerTo(beside, question)) << what;
  }

  // The same room from a sender of the older form.
  ASSERT_FALSE(frame.empty());
  Json older = Json::parse(frame);
  older.erase("slots");
  Json olderDevices = Json::parse(devices);
  olderDevices.erase("others");
  // A press in every frame, at the right hand, for the host to wait for.
  const Json &right = older["right"];
  older["trigger"] = Json::array({{{"x", right["x"]}, {"y", right["y"]}, {"z", right["z"]}}});
  FakeSender old([&](uint64_t n) {
    Json next = older;
    next["frame"] = n + 1;
    return "event: devices\ndata: " + olderDevices.dump() + "\n\nid: " + std::to_string(n + 1) +
           "\ndata: " + next.dump() + "\n\n";
  });
  ASSERT_TRUE(old.listening());
  const std::vector<std::string> fallback =
      answers("older", {{"HALVEX_SIM_REMOTE", old.url()}}, error);
  ASSERT_EQ(fallback.size(), beside.size()) << error;
  // Connected, the press, the hands, the trackers counted and listed; the
  // highest tracker may differ, as the tracker never tracked is not sent.
  for (size_t line = 0; line < 6; ++line) EXPECT_EQ(fallback[line], beside[line]);
  for (const StillSlot &slot : kStillSlots) {
    if (slot.index == 12 || slot.index == 1 || slot.index == 7) continue;  // the sender names none
    SCOPED_TRACE(slot.what);
    const std::string question = "slot " + std::to_string(slot.index);
    const std::string read = answerTo(fallback, question), truth = answerTo(beside, question);
    EXPECT_EQ(numbersAfter(read, "position"), numbersAfter(truth, "position"));
    const std::vector<double> q = numbersAfter(read, "quaternion"),
                              expected = numbersAfter(truth, "quaternion");
    ASSERT_EQ(q.size(), 4u) << read;
    ASSERT_EQ(expected.size(), 4u) << truth;
    // A component near 0 comes back through the float square root of a
    // rounding's worth: within 1e-3.
    for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(q[k], expected[k], 1e-3) << read;
  }
}

}  // namespace
