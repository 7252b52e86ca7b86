// The web view's /frames read back as a browser reads it, and compared value
// for value with what libHalvex answers for the same scene in this process.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "frame_json_check.h"
#include "stream_fixture.h"
#include "web_client.h"

namespace {

using namespace monitor_test;
using namespace stream_test;

TEST_F(StreamTest, WebFramesCarryWhatTheLibraryAnswers) {
  const Answers answers = askLibrary();
  ASSERT_EQ(answers.trackers.size(), 3u);
  std::vector<std::string> args = sceneArguments(100000);
  args.insert(args.end(), {"--plain", "--web", "127.0.0.1:0"});
  const pid_t pid = start(args, {});
  const auto address = web_test::waitForWebAddress(scratch_ / "stdout", [] { return true; });

  std::vector<std::string> events;
  if (address) {
    web_test::readEvents(*address, [&](const std::string &data) {
      events.push_back(data);
      return events.size() == 5;
    });
  }
  kill(pid, SIGINT);
  const Outcome result = finish(pid);
  ASSERT_TRUE(address) << result.err;
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");

  ASSERT_EQ(events.size(), 5u);
  int presses = 0;
  uint64_t previous = 0;
  for (size_t e = 0; e < events.size(); ++e) {
    const std::string where = "event " + std::to_string(e + 1);
    SCOPED_TRACE(where + ": " + events[e]);
    const Json frame = Json::parse(events[e]);
    // The stream starts at the latest frame, then goes on frame by frame
    // (by the grid's numbers: one it skipped, late on a busy machine, is a
    // step of more than one).
    const uint64_t number = frame.value("frame", uint64_t{0});
    if (e > 0) {
      EXPECT_GT(number, previous);
    }
    previous = number;
    expectFrameCarries(frame, answers, where, presses);
  }
  // The scene's one press is in the run's first frame (1, unless a loaded
  // machine made the grid skip it), which the stream shows when it starts there.
  uint64_t firstTaken = 0;
  for (const std::string &line : lines(result.out)) {
    if (firstTaken == 0 && line.rfind("frame ", 0) == 0) firstTaken = std::stoull(line.substr(6));
  }
  const uint64_t first = Json::parse(events.front()).value("frame", uint64_t{0});
  EXPECT_EQ(presses, first == firstTaken ? 1 : 0);
}

}  // namespace
