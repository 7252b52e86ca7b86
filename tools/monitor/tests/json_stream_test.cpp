// --json read back as a script reads it: every line parsed, and compared value
// for value with what libHalvex answers for the same scene in this process.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "stream_fixture.h"
#include "support/simulated_runtime_test.h"

namespace {

using halvex_test::bitsOf;
using Json = nlohmann::ordered_json;  // keeps the order of the keys as written
using namespace monitor_test;
using namespace stream_test;

std::vector<std::string> keysOf(const Json &object) {
  std::vector<std::string> keys;
  for (const auto &item : object.items()) keys.push_back(item.key());
  return keys;
}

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
  EXPECT_EQ(keysOf(device), std::vector<std::string>(std::begin(kKeys), std::end(kKeys))) << where;
  EXPECT_EQ(device.value("index", Json()), Json(index)) << where;
  for (size_t k = 0; k < pose.size(); ++k) {
    expectNumber(device.value(kKeys[k + 1], Json()), pose[k], where + "." + kKeys[k + 1]);
  }
}

TEST_F(StreamTest, JsonLinesCarryWhatTheLibraryAnswers) {
  const Answers answers = askLibrary();
  ASSERT_EQ(answers.trackers.size(), 3u);
  constexpr int kFrames = 4;
  std::vector<std::string> args = sceneArguments(kFrames);
  args.push_back("--json");
  const Outcome result = run(args);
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
TEST_F(StreamTest, JsonLinesStayValidForAnswersNoRuntimeGives) {
  const Outcome result =
      run({"--library", WILD_STUB_PATH, "--frames", "2", "--rate", "100", "--json"});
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
