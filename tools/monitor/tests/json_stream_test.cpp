// --json read back as a script reads it: every line parsed, and compared value
// for value with what libHalvex answers for the same scene in this process.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "frame_json_check.h"
#include "sampling/press_budget.h"
#include "stream_fixture.h"

namespace {

using namespace monitor_test;
using namespace stream_test;

TEST_F(StreamTest, JsonLinesCarryWhatTheLibraryAnswers) {
  const Answers answers = askLibrary();
  ASSERT_EQ(answers.trackers.size(), 3u);
  constexpr int kFrames = 4;
  std::vector<std::string> args = sceneArguments(kFrames);
  args.push_back("--json");
  const Outcome result = run(args);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");

  // One line a slot of the grid, unless a loaded machine made it skip the slot.
  const std::vector<std::string> out = lines(result.out);
  ASSERT_FALSE(out.empty());
  ASSERT_EQ(out.size() + result.skipped, static_cast<size_t>(kFrames)) << result.out;
  int presses = 0;
  double previousTime = 0.0;
  uint64_t previousNumber = 0;
  for (size_t f = 0; f < out.size(); ++f) {
    const std::string where = "frame " + std::to_string(f + 1);
    SCOPED_TRACE(where + ": " + out[f]);
    Json frame = Json::parse(out[f]);  // throws, and fails the test, unless valid
    // The first line alone names the clocks, as its last key.
    EXPECT_EQ(frame.contains("start"), f == 0);
    if (f == 0) frame.erase("start");
    // Numbered by the grid from 1; a frame it skipped (late on a busy
    // machine) leaves its number out.
    ASSERT_TRUE(frame["frame"].is_number_unsigned());
    EXPECT_GT(frame["frame"].get<uint64_t>(), previousNumber);
    previousNumber = frame["frame"].get<uint64_t>();
    ASSERT_TRUE(frame["time"].is_number_float());
    EXPECT_GE(frame["time"].get<double>(), previousTime);
    previousTime = frame["time"].get<double>();
    expectFrameCarries(frame, answers, where, presses);
  }
  EXPECT_EQ(presses, 1);
}

// Numbers JSON cannot hold, extremes, and hands without a device.
TEST_F(StreamTest, JsonLinesStayValidForAnswersNoRuntimeGives) {
  // A slow rate, so a loaded machine hardly ever skips a slot; what it skips is counted.
  const Outcome result =
      run({"--library", WILD_STUB_PATH, "--frames", "2", "--rate", "20", "--json"});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::vector<std::string> out = lines(result.out);
  ASSERT_FALSE(out.empty());
  ASSERT_EQ(out.size() + result.skipped, 2u) << result.out;
  for (const std::string &line : out) {
    SCOPED_TRACE(line);
    const Json frame = Json::parse(line);
    EXPECT_TRUE(frame["left"].is_null());   // no device holds the role
    EXPECT_TRUE(frame["right"].is_null());  // 4000000000 names no device slot
    // A stub that never reached the loader: the runtime cannot be asked, and
    // no tracker dropped out of its list.
    EXPECT_EQ(frame["lost"], Json::array());
    EXPECT_EQ(frame["trackers"]["count"], Json(0xFFFFFFFFu));
    EXPECT_EQ(frame["trackers"]["highest"], Json(0xFFFFFFFFu));
    ASSERT_EQ(frame["trackers"]["devices"].size(), 64u);  // the table, not the count
    const Json &tracker = frame["trackers"]["devices"][1];
    EXPECT_EQ(tracker["index"], Json(0xFFFFFFFFu));
    const std::pair<const char *, double> values[] = {
        {"x", NAN},   {"y", 1e300},     {"z", -INFINITY}, {"qw", NAN},
        {"qx", -0.0}, {"qy", 4.9e-324}, {"qz", INFINITY}};
    for (const auto &[key, value] : values) expectNumber(tracker[key], value, key);
    // A press on every call, as many as a frame polls.
    ASSERT_EQ(frame["trigger"].size(), monitor::pollsPerFrame(20));
    expectNumber(frame["trigger"][0]["x"], NAN, "trigger.x");
    expectNumber(frame["trigger"][0]["y"], 1e308, "trigger.y");
  }
}

}  // namespace
