#include "stream_fixture.h"

#include <cstdlib>
#include <fstream>

#include <test_support/halvex_host.h>

namespace stream_test {
namespace {

// Still: every answer is the same at any moment, so this process and the
// monitor see the same poses. One trigger press, due at the first poll. The
// base station's pose is never valid, which only the runtime tells.
constexpr const char *kStillScene = R"({
  "devices": [
    {"index": 0, "class": "hmd",
     "motion": {"type": "static", "position": [0.1, 1.7, -0.2], "orientation": [0.9, 0.1, 0.3, 0.2]}},
    {"index": 1, "class": "tracking_reference", "pose_lost": [{"from": 0, "to": 1e6}],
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

}  // namespace

const std::vector<uint32_t> kShownDevices{0, 1};
const std::vector<uint32_t> kLostDevices{1};

void StreamTest::SetUp() {
  MonitorTest::SetUp();
  std::string error;
  ASSERT_TRUE(environment_.pointLoaderAt(HALVEX_SIM_RUNTIME_DIR, "halvex-stream-test", error))
      << error;
  environment_.set("XDG_CONFIG_HOME", environment_.scratchDirectory());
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

}  // namespace stream_test
