#include "frame_json_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <test_support/simulated_runtime_test.h>

namespace stream_test {

using halvex_test::bitsOf;

std::vector<std::string> keysOf(const Json &object) {
  std::vector<std::string> keys;
  for (const auto &item : object.items()) keys.push_back(item.key());
  return keys;
}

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
  EXPECT_EQ(keysOf(device), std::vector<std::string>(std::begin(kKeys), std::end(kKeys))) << where;
  EXPECT_EQ(device.value("index", Json()), Json(index)) << where;
  for (size_t k = 0; k < pose.size(); ++k) {
    expectNumber(device.value(kKeys[k + 1], Json()), pose[k], where + "." + kKeys[k + 1]);
  }
}

void expectFrameCarries(const Json &frame, const Answers &answers, const std::string &where,
                        int &presses) {
  ASSERT_EQ(keysOf(frame),
            (std::vector<std::string>{"frame", "time", "connected", "left", "right", "trackers",
                                      "devices", "trigger", "lost", "slots"}));
  ASSERT_TRUE(frame["frame"].is_number_unsigned());
  ASSERT_TRUE(frame["time"].is_number_float());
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

  EXPECT_EQ(frame["lost"], Json(kLostDevices)) << where;

  // Every slot of the scene, by index, its matrix's position the library's
  // answer to the bit, valid unless lost.
  const Json &slots = frame["slots"];
  ASSERT_EQ(slots.size(), answers.poses.size()) << where << ": " << slots;
  size_t s = 0;
  for (const auto &[index, pose] : answers.poses) {
    const Json &slot = slots[s++];
    const std::string at = where + ".slots[" + std::to_string(index) + "]";
    ASSERT_EQ(keysOf(slot), (std::vector<std::string>{"index", "m", "valid"})) << at;
    EXPECT_EQ(slot["index"], Json(index)) << at;
    EXPECT_EQ(slot["valid"], Json(std::find(kLostDevices.begin(), kLostDevices.end(), index) ==
                                  kLostDevices.end()))
        << at;
    ASSERT_EQ(slot["m"].size(), 12u) << at;
    for (int row = 0; row < 3; ++row) {
      const float element = slot["m"][row * 4 + 3].get<float>();
      EXPECT_EQ(bitsOf(static_cast<double>(element)), bitsOf(pose[row])) << at << " row " << row;
    }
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

}  // namespace stream_test
