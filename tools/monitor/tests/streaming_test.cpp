// The monitor's streams read back as another program reads them: --json lines
// parsed, and compared value for value with what libHalvex answers for the
// same scene in this process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <hostkit/loader_environment.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/halvex_host.h"
#include "support/simulated_runtime_test.h"

namespace {

namespace fs = std::filesystem;
using halvex_test::bitsOf;
using Json = nlohmann::ordered_json;  // keeps the order of the keys as written

// Still: every answer is the same at any moment, so this process and the
// monitor see the same poses. One trigger press, due at the first poll.
constexpr const char *kStaticScene = R"({
  "devices": [
    {"index": 0, "class": "hmd",
     "motion": {"type": "static", "position": [0.1, 1.7, -0.2], "orientation": [0.9, 0.1, 0.3, 0.2]}},
    {"index": 1, "class": "tracking_reference",
     "motion": {"type": "static", "position": [-2.2, 2.5, -2.2]}},
    {"index": 3, "class": "controller", "role": "left_hand",
     "motion": {"type": "static", "position": [-0.3, 1.05, -0.35], "orientation": [0.7, 0.7, 0, 0]}},
    {"index": 4, "class": "controller", "role": "right_hand",
     "motion": {"type": "static", "position": [0.3, 1.1, -0.4], "orientation": [0.5, -0.5, 0.5, -0.5]}},
    {"index": 5, "class": "generic_tracker",
     "motion": {"type": "static", "position": [-0.6, 0.1, 0.8]}},
    {"index": 8, "class": "generic_tracker",
     "motion": {"type": "static", "position": [0.7, 1.3, 0.9], "orientation": [0.2, 0.0, 0.9, 0.1]}},
    {"index": 9, "class": "generic_tracker",
     "motion": {"type": "static", "position": [1e-7, 0.9, -3.3]}}
  ],
  "events": [{"time": 0.0, "device": 4, "type": "button_press", "button": "trigger"}]
})";

// The devices the monitor is asked to show besides hands and trackers.
const std::vector<uint32_t> kShownDevices{0, 1};

using Pose = std::array<double, 7>;  // x y z qw qx qy qz

// What libHalvex answers for the scene, asked here through the exports.
struct Answers {
  uint32_t left, right, count, highest;
  std::vector<uint32_t> trackers;
  std::map<uint32_t, Pose> poses;  // every index above
  std::array<double, 3> press;     // the one press of the scene
};

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

std::string readFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

class StreamingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(environment_.pointLoaderAt(HALVEX_SIM_RUNTIME_DIR, "halvex-stream-test", error))
        << error;
    scratch_ = environment_.scratchDirectory();
    environment_.set("XDG_CONFIG_HOME", scratch_.string());
    fs::create_directories(scratch_ / "tmp");
    scene_ = scratch_ / "still.json";
    std::ofstream(scene_) << kStaticScene;
  }

  // Connects a library of this process to the scene and asks it everything.
  Answers askLibrary() {
    environment_.set("HALVEX_SIM_SCENE", scene_.string());
    halvex_test::HalvexHost host(HALVEX_LIBRARY_PATH);
    const hostkit::HalvexApi &api = host.api();
    Answers answers{};
    EXPECT_EQ(api.InitOpenVRConnection(), 0);
    EXPECT_TRUE(api.IsOpenVRConnected());
    answers.left = api.GetLeftControllerIndex();
    answers.right = api.GetRightControllerIndex();
    answers.count = api.GetNumberOfGenericTrackers();
    answers.highest = api.GetCurrentHighestGenericTrackerIndex();
    std::vector<uint32_t> indices{answers.left, answers.right};
    indices.insert(indices.end(), kShownDevices.begin(), kShownDevices.end());
    for (uint32_t n = 0; n < answers.count; ++n) {
      answers.trackers.push_back(api.GetGenericTrackerIndex(static_cast<int32_t>(n)));
      indices.push_back(answers.trackers.back());
    }
    for (uint32_t index : indices) {
      const auto i = static_cast<int32_t>(index);
      answers.poses[index] = {
          api.GetTrackedObjectXPosition(i),   api.GetTrackedObjectYPosition(i),
          api.GetTrackedObjectZPosition(i),   api.GetTrackedObjectQuaternionW(i),
          api.GetTrackedObjectQuaternionX(i), api.GetTrackedObjectQuaternionY(i),
          api.GetTrackedObjectQuaternionZ(i)};
    }
    double *press = api.GetControllerPositionAtTriggerPress();
    answers.press = {press[0], press[1], press[2]};
    std::free(press);
    return answers;
  }

  // The monitor's arguments for the scene, with the devices shown.
  std::vector<std::string> sceneArguments(int frames) const {
    std::vector<std::string> args{
        "--scene", scene_.string(), "--frames", std::to_string(frames), "--rate", "50"};
    for (uint32_t index : kShownDevices) {
      args.push_back("--device");
      args.push_back(std::to_string(index));
    }
    return args;
  }

  // Runs the monitor to its end with stdout and stderr in files; `whileRunning`
  // is called over and over until it has exited.
  Outcome runMonitor(const std::vector<std::string> &args,
                     const std::function<void()> &whileRunning = {}) {
    const fs::path out = scratch_ / "stdout", err = scratch_ / "stderr";
    const pid_t pid = fork();
    if (pid == 0) {
      const int in = open("/dev/null", O_RDONLY);
      const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || outFd < 0 || errFd < 0) _exit(126);
      dup2(in, STDIN_FILENO);
      dup2(outFd, STDOUT_FILENO);
      dup2(errFd, STDERR_FILENO);
      setenv("TMPDIR", (scratch_ / "tmp").c_str(), 1);
      unsetenv("HALVEX_SIM_SCENE");
      std::vector<char *> argv{const_cast<char *>(MONITOR_PATH)};
      for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
      argv.push_back(nullptr);
      execv(MONITOR_PATH, argv.data());
      _exit(127);
    }
    int waitStatus = 0;
    while (waitpid(pid, &waitStatus, whileRunning ? WNOHANG : 0) == 0) whileRunning();
    if (whileRunning) whileRunning();  // what arrived just before the end
    const int status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
    return Outcome{status, readFile(out), readFile(err)};
  }

  hostkit::LoaderEnvironment environment_;
  fs::path scratch_;
  fs::path scene_;
};

// Bit for bit, or null where the answer is not a finite number.
void expectNumber(const Json &value, double answer, const std::string &where) {
  if (!std::isfinite(answer)) {
    EXPECT_TRUE(value.is_null()) << where << ": " << value;
    return;
  }
  ASSERT_TRUE(value.is_number_float()) << where << ": " << value;
  EXPECT_EQ(bitsOf(value.get<double>()), bitsOf(answer))
      << where << ": " << value << " for " << answer;
}

void expectDevice(const Json &device, uint32_t index, const Pose &pose, const std::string &where) {
  static const char *const kKeys[] = {"index", "x", "y", "z", "qw", "qx", "qy", "qz"};
  ASSERT_TRUE(device.is_object()) << where << ": " << device;
  std::vector<std::string> keys;
  for (const auto &item : device.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, std::vector<std::string>(std::begin(kKeys), std::end(kKeys))) << where;
  EXPECT_EQ(device.value("index", Json()), Json(index)) << where;
  for (size_t k = 0; k < pose.size(); ++k) {
    expectNumber(device.value(kKeys[k + 1], Json()), pose[k], where + "." + kKeys[k + 1]);
  }
}

std::vector<std::string> keysOf(const Json &object) {
  std::vector<std::string> keys;
  for (const auto &item : object.items()) keys.push_back(item.key());
  return keys;
}

TEST_F(StreamingTest, JsonLinesCarryWhatTheLibraryAnswers) {
  const Answers answers = askLibrary();
  ASSERT_EQ(answers.trackers.size(), 3u);
  constexpr int kFrames = 4;
  const Outcome result = runMonitor([&] {
    std::vector<std::string> args = sceneArguments(kFrames);
    args.push_back("--json");
    return args;
  }());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");

  const std::vector<std::string> out = lines(result.out);
  ASSERT_EQ(out.size(), static_cast<size_t>(kFrames)) << result.out;
  int presses = 0;
  double previousTime = 0.0;
  for (size_t f = 0; f < out.size(); ++f) {
    const std::string where = "frame " + std::to_string(f + 1);
    SCOPED_TRACE(where + ": " + out[f]);
    const Json frame = Json::parse(out[f]);  // throws, and fails the test, unless valid
    ASSERT_EQ(keysOf(frame), (std::vector<std::string>{"frame", "time", "connected", "left",
                                                       "right", "trackers", "devices", "trigger"}));
    EXPECT_EQ(frame["frame"], Json(f + 1));
    ASSERT_TRUE(frame["time"].is_number_float());
    EXPECT_GE(frame["time"].get<double>(), previousTime);
    previousTime = frame["time"].get<double>();
    EXPECT_EQ(frame["connected"], Json(true));

    expectDevice(frame["left"], answers.left, answers.poses.at(answers.left), where + ".left");
    expectDevice(frame["right"], answers.right, answers.poses.at(answers.right), where + ".right");

    const Json &trackers = frame["trackers"];
    EXPECT_EQ(keysOf(trackers), (std::vector<std::string>{"count", "highest", "devices"}));
    EXPECT_EQ(trackers["count"], Json(answers.count));
    EXPECT_EQ(trackers["highest"], Json(answers.highest));
    ASSERT_EQ(trackers["devices"].size(), answers.trackers.size());
    for (size_t n = 0; n < answers.trackers.size(); ++n) {
      const uint32_t index = answers.trackers[n];
      expectDevice(trackers["devices"][n], index, answers.poses.at(index),
                   where + ".trackers.devices[" + std::to_string(n) + "]");
    }

    ASSERT_EQ(frame["devices"].size(), kShownDevices.size());
    for (size_t d = 0; d < kShownDevices.size(); ++d) {
      expectDevice(frame["devices"][d], kShownDevices[d], answers.poses.at(kShownDevices[d]),
                   where + ".devices[" + std::to_string(d) + "]");
    }

    ASSERT_TRUE(frame["trigger"].is_array());
    for (const Json &press : frame["trigger"]) {
      ++presses;
      EXPECT_EQ(keysOf(press), (std::vector<std::string>{"x", "y", "z"}));
      expectNumber(press["x"], answers.press[0], where + ".trigger.x");
      expectNumber(press["y"], answers.press[1], where + ".trigger.y");
      expectNumber(press["z"], answers.press[2], where + ".trigger.z");
    }
  }
  EXPECT_EQ(presses, 1);
}

// Numbers JSON cannot hold, extremes, and hands without a device.
TEST_F(StreamingTest, JsonLinesStayValidForAnswersNoRuntimeGives) {
  const Outcome result =
      runMonitor({"--library", WILD_STUB_PATH, "--frames", "2", "--rate", "100", "--json"});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::vector<std::string> out = lines(result.out);
  ASSERT_EQ(out.size(), 2u) << result.out;
  for (const std::string &line : out) {
    SCOPED_TRACE(line);
    const Json frame = Json::parse(line);
    EXPECT_TRUE(frame["left"].is_null());   // no device holds the role
    EXPECT_TRUE(frame["right"].is_null());  // 4000000000 names no device slot
    EXPECT_EQ(frame["trackers"]["count"], Json(0xFFFFFFFFu));
    EXPECT_EQ(frame["trackers"]["highest"], Json(0xFFFFFFFFu));
    ASSERT_EQ(frame["trackers"]["devices"].size(), 64u);  // the table, not the count
    const Json &tracker = frame["trackers"]["devices"][1];
    EXPECT_EQ(tracker["index"], Json(0xFFFFFFFFu));
    const std::pair<const char *, double> values[] = {
        {"x", NAN},   {"y", 1e300},     {"z", -INFINITY}, {"qw", NAN},
        {"qx", -0.0}, {"qy", 4.9e-324}, {"qz", INFINITY}};
    for (const auto &[key, value] : values) expectNumber(tracker[key], value, key);
    ASSERT_EQ(frame["trigger"].size(), 16u);  // a press on every call, as many as taken
    expectNumber(frame["trigger"][0]["x"], NAN, "trigger.x");
    expectNumber(frame["trigger"][0]["y"], 1e308, "trigger.y");
  }
}

}  // namespace
