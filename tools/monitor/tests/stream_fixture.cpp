#include "stream_fixture.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/halvex_host.h"

namespace stream_test {
namespace {

namespace fs = std::filesystem;

// Still: every answer is the same at any moment, so this process and the
// monitor see the same poses. One trigger press, due at the first poll.
constexpr const char *kStillScene = R"({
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

std::string readFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

const std::vector<uint32_t> kShownDevices{0, 1};

std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

void StreamTest::SetUp() {
  std::string error;
  ASSERT_TRUE(environment_.pointLoaderAt(HALVEX_SIM_RUNTIME_DIR, "halvex-stream-test", error))
      << error;
  scratch_ = environment_.scratchDirectory();
  environment_.set("XDG_CONFIG_HOME", scratch_.string());
  fs::create_directories(scratch_ / "tmp");
  scene_ = scratch_ / "still.json";
  std::ofstream(scene_) << kStillScene;
}

Answers StreamTest::askLibrary() {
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
    answers.poses[index] = {api.GetTrackedObjectXPosition(i),   api.GetTrackedObjectYPosition(i),
                            api.GetTrackedObjectZPosition(i),   api.GetTrackedObjectQuaternionW(i),
                            api.GetTrackedObjectQuaternionX(i), api.GetTrackedObjectQuaternionY(i),
                            api.GetTrackedObjectQuaternionZ(i)};
  }
  double *press = api.GetControllerPositionAtTriggerPress();
  answers.press = {press[0], press[1], press[2]};
  std::free(press);
  return answers;
}

std::vector<std::string> StreamTest::sceneArguments(int frames) const {
  std::vector<std::string> args{
      "--scene", scene_.string(), "--frames", std::to_string(frames), "--rate", "50"};
  for (uint32_t index : kShownDevices) {
    args.push_back("--device");
    args.push_back(std::to_string(index));
  }
  return args;
}

Outcome StreamTest::runMonitor(const std::vector<std::string> &args,
                               const std::function<void(pid_t)> &whileRunning) {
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
  while (waitpid(pid, &waitStatus, whileRunning ? WNOHANG : 0) == 0) whileRunning(pid);
  if (whileRunning) whileRunning(0);  // what arrived just before the end
  const int status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
  return Outcome{status, readFile(out), readFile(err)};
}

}  // namespace stream_test
