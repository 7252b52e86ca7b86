// --devices: a run shows, records and streams only the devices it names, the
// web view's stream (what a remote host replays) included.
#include <gtest/gtest.h>
#include <signal.h>

#include <set>
#include <string>
#include <vector>

#include "frame_json_check.h"
#include "stream_fixture.h"
#include "web_client.h"

namespace {

using namespace monitor_test;
using namespace stream_test;

// The still scene has hands 3 and 4, trackers 5, 8 and 9, the headset 0 and
// base station 1 (--device 0 and 1, kShownDevices); these leave out the left
// hand and a tracker.
const std::set<uint32_t> kNamed{0, 1, 4, 8, 9};
const char *const kNamedList = "0-1,4,8-9";

// Every device index a frame's JSON names.
std::set<uint32_t> indicesOf(const Json &frame) {
  std::set<uint32_t> indices;
  for (const char *hand : {"left", "right"}) {
    if (!frame[hand].is_null()) indices.insert(frame[hand]["index"].get<uint32_t>());
  }
  for (const Json &device : frame["trackers"]["devices"]) {
    indices.insert(device["index"].get<uint32_t>());
  }
  for (const Json &device : frame["devices"]) indices.insert(device["index"].get<uint32_t>());
  for (const Json &index : frame["lost"]) indices.insert(index.get<uint32_t>());
  return indices;
}

TEST_F(StreamTest, OnlyTheDevicesNamedAreShownRecordedAndStreamed) {
  const Answers answers = askLibrary();
  const std::filesystem::path record = scratch_ / "named.json";
  std::vector<std::string> args = sceneArguments(5);
  args.insert(args.end(), {"--devices", kNamedList, "--json", "--record", record.string()});
  const Outcome result = run(args);
  ASSERT_EQ(result.status, 0) << result.err;
  // One line a slot of the grid, unless a loaded machine made it skip the slot.
  const std::vector<std::string> out = lines(result.out);
  ASSERT_FALSE(out.empty());
  ASSERT_EQ(out.size() + result.skipped, 5u);
  int presses = 0;
  for (const std::string &line : out) {
    SCOPED_TRACE(line);
    const Json frame = Json::parse(line);
    EXPECT_EQ(indicesOf(frame), kNamed);
    EXPECT_TRUE(frame["left"].is_null());  // held by 3, which is not named
    EXPECT_EQ(frame["right"]["index"], Json(answers.right));
    // Of the trackers named only; the library's highest is among them.
    EXPECT_EQ(frame["trackers"]["count"], Json(2));
    ASSERT_EQ(answers.highest, 8u);
    EXPECT_EQ(frame["trackers"]["highest"], Json(8));
    presses += static_cast<int>(frame["trigger"].size());  // the right hand's, named
  }
  EXPECT_EQ(presses, 1);

  std::set<uint32_t> scene, rows;
  const Json recorded = Json::parse(readFile(record));
  for (const Json &device : recorded["devices"]) {
    scene.insert(device["index"].get<uint32_t>());
  }
  const std::vector<std::string> csv = lines(readFile(scratch_ / "named.csv"));
  for (size_t i = 1; i < csv.size(); ++i) {
    if (csv[i].rfind("#lost,", 0) == 0) {
      EXPECT_EQ(csv[i].substr(csv[i].rfind(',')), ",1") << csv[i];
      continue;
    }
    if (csv[i].front() == '#') continue;  // the clocks and skips
    rows.insert(static_cast<uint32_t>(std::stoul(csv[i].substr(csv[i].find(',') + 1))));
  }
  EXPECT_EQ(scene, kNamed);
  // The base station's pose is never valid: it has no rows, only #lost marks.
  EXPECT_EQ(rows, (std::set<uint32_t>{0, 4, 8, 9}));
}

TEST_F(StreamTest, TheWebStreamCarriesOnlyTheDevicesNamed) {
  std::vector<std::string> args = sceneArguments(100000);
  args.insert(args.end(), {"--devices", kNamedList, "--plain", "--web", "127.0.0.1:0"});
  const pid_t pid = start(args, {});
  const auto address = web_test::waitForWebAddress(scratch_ / "stdout", [] { return true; });
  int frames = 0;
  bool sawDevices = false;
  if (address) {
    web_test::readNamedEvents(*address, [&](const std::string &name, const std::string &data) {
      SCOPED_TRACE(name + ": " + data);
      const Json event = Json::parse(data);
      if (name == "devices") {
        std::set<uint32_t> indices;
        for (const Json &device : event["devices"]) {
          indices.insert(device["index"].get<uint32_t>());
        }
        EXPECT_EQ(indices, kNamed);
        sawDevices = true;
      } else if (name == "message") {
        EXPECT_EQ(indicesOf(event), kNamed);
        ++frames;
      }
      return frames == 5;
    });
  }
  kill(pid, SIGINT);
  const Outcome result = finish(pid);
  ASSERT_TRUE(address) << result.err;
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(frames, 5);
  EXPECT_TRUE(sawDevices);
}

}  // namespace
