// Scenes through the real loader, as a host meets them: the runtime not under
// script control loads the scene named by HALVEX_SIM_SCENE (or its built-in
// default) at connection, and a bad scene fails the connection with 101 and
// one message on stderr.
#include "scene_loader_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace halvex_test {
namespace {

TEST_F(SceneLoaderTest, ServesTheNamedSceneFile) {
  useScene(exampleScene("minimal.json"));
  connect();
  EXPECT_EQ(halvex().GetTrackedObjectYPosition(0), 1.7f);
  EXPECT_EQ(halvex().GetTrackedObjectXPosition(3), 0.25);
  EXPECT_EQ(halvex().GetTrackedObjectZPosition(5), 0.5);
  EXPECT_EQ(halvex().GetRightControllerIndex(), 3u);
  EXPECT_EQ(halvex().GetLeftControllerIndex(), vr::k_unTrackedDeviceIndexInvalid);
  EXPECT_EQ(halvex().GetNumberOfGenericTrackers(), 1u);
  EXPECT_EQ(halvex().GetGenericTrackerIndex(0), 5u);
  // The press due at 0 was queued by the first call after connecting.
  EXPECT_EQ(simvr::pendingEvents(), 1u);
}

TEST_F(SceneLoaderTest, ReplaysKeyframesNextToTheSceneFile) {
  write("rec.csv",
        "time,device,x,y,z,qw,qx,qy,qz\n"
        "0,2,0.5,1.5,-1,1,0,0,0\n"
        "1000,2,0.5,1.5,-1,1,0,0,0\n");
  useScene(write("replay.json", R"({"devices": [
      {"index": 2, "class": "generic_tracker",
       "motion": {"type": "keyframes", "file": "rec.csv", "device": 2}}]})"));
  connect();
  EXPECT_EQ(halvex().GetTrackedObjectXPosition(2), 0.5);
  EXPECT_EQ(halvex().GetTrackedObjectYPosition(2), 1.5);
  EXPECT_EQ(halvex().GetTrackedObjectQuaternionW(2), 1.0);
}

// HALVEX_SIM_FROM plays the scene from later on, in place of its own
// "from"; a value that is no time in range refuses the scene.
TEST_F(SceneLoaderTest, PlaysTheSceneFromTheTimeTheEnvironmentNames) {
  write("rec.csv",
        "time,device,x,y,z,qw,qx,qy,qz\n"
        "0,2,0,1,0,1,0,0,0\n"
        "100,2,100,1,0,1,0,0,0\n");
  const std::string scene = write("replay.json", R"({"from": 20, "devices": [
      {"index": 2, "class": "generic_tracker",
       "motion": {"type": "keyframes", "file": "rec.csv", "device": 2}}]})");
  useScene(scene);
  const struct {
    const char *from;
    double x;  // at the first call: the time played, a moment on
  } plays[] = {{"", 20.0}, {"75.5", 75.5}, {"0", 0.0}};
  for (const auto &play : plays) {
    SCOPED_TRACE(play.from);
    setEnvironment("HALVEX_SIM_FROM", play.from);
    connect();
    EXPECT_NEAR(halvex().GetTrackedObjectXPosition(2), play.x, 0.5);
  }
  for (const char *bad : {"-1", "1e7", "nan", "10 s", "0x10"}) {
    SCOPED_TRACE(bad);
    setEnvironment("HALVEX_SIM_FROM", bad);
    EXPECT_EQ(refusal(),
              "simulated runtime: HALVEX_SIM_FROM is not a time in seconds from 0 to 1e6\n");
  }
}

TEST_F(SceneLoaderTest, ServesTheBuiltInRoomWithoutASceneFile) {
  connect();
  EXPECT_EQ(halvex().GetLeftControllerIndex(), 3u);
  EXPECT_EQ(halvex().GetRightControllerIndex(), 4u);
  // Base stations high in the corners; the headset at head height.
  EXPECT_GT(halvex().GetTrackedObjectYPosition(1), 2.0);
  EXPECT_GT(halvex().GetTrackedObjectYPosition(2), 2.0);
  EXPECT_NEAR(halvex().GetTrackedObjectYPosition(0), 1.7, 0.1);
  // Three trackers; the highest moves around at 1.5 m.
  EXPECT_EQ(halvex().GetNumberOfGenericTrackers(), 3u);
  EXPECT_EQ(halvex().GetCurrentHighestGenericTrackerIndex(), 7u);
}

// A scene that is wrong and one that is not there: 101, and one line naming the file.
TEST_F(SceneLoaderTest, FaultySceneFailsTheConnectionWithOneMessage) {
  const std::string bad = write("bad.json", R"({"devices": [{"index": 64, "class": "hmd"}]})");
  const std::string missing = scratchDirectory() + "/nowhere.json";
  expectRefusals({{bad, bad + ": devices[0].index: index outside 0..63"},
                  {missing, missing + ": cannot read the scene: No such file or directory"}});
}

// A scene may refuse every connection with an error of its choosing, by number
// (any, also one without a name) or by name; it prints nothing, as a runtime
// that refuses on purpose would not.
TEST_F(SceneLoaderTest, SceneRefusesTheConnectionWithItsError) {
  const struct {
    const char *value;
    int32_t error;
  } cases[] = {
      {"108", vr::VRInitError_Init_HmdNotFound},
      {R"("VRInitError_Init_NoServerForBackgroundApp")", 121},
      {"301", 301},  // above 255: a caller reading the boolean as four bytes would see it
      {"2147483647", 2147483647},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value);
    useScene(write("refusing.json",
                   std::string(R"({"devices": [], "refuse_connection": )") + c.value + "}"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(halvex().InitOpenVRConnection(), c.error);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(halvex().IsOpenVRConnected());
    EXPECT_EQ(halvex().GetRightControllerIndex(), vr::k_unTrackedDeviceIndexInvalid);
  }
  // The next scene accepts again.
  useScene(exampleScene("minimal.json"));
  connect();
  EXPECT_EQ(halvex().GetRightControllerIndex(), 3u);
}

// Whatever a scene holds, its message is one line of bounded length.
TEST_F(SceneLoaderTest, MessagesStayOneShortLine) {
  const std::string key(1 << 20, 'k');
  const std::string cases[] = {
      R"({"devices": [], ")" + key + R"(": 1})",
      R"({"devices": [{"index": 1, "class": ")" + key + "\n" + key + R"("}]})",
      R"({"devices": [{"index": 1, "class": "hmd", "motion": {"type": "keyframes", "file": ")" +
          key + R"(", "device": 1}}]})",
      R"({"devices": [], "description": ")" + key + "\n" + key + R"("})",
  };
  for (const std::string &json : cases) {
    useScene(write("long.json", json));
    const std::string message = refusal();
    EXPECT_LT(message.size(), 400u) << message.substr(0, 400);
    EXPECT_EQ(message.find('\n'), message.size() - 1) << message.substr(0, 400);
  }
}

TEST_F(SceneLoaderTest, ScriptedRuntimeIgnoresTheSceneVariable) {
  useScene(scratchDirectory() + "/nowhere.json");
  simvr::reset();
  connect();
  EXPECT_EQ(halvex().GetNumberOfGenericTrackers(), 0u);
}

}  // namespace
}  // namespace halvex_test
