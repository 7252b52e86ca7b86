// Scenes through the real loader, as a host meets them: the runtime not under
// script control loads the scene named by HALVEX_SIM_SCENE (or its built-in
// default) at connection, and a bad scene fails the connection with 101 and
// one message on stderr.
#include "support/simulated_runtime_test.h"

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace halvex_test {
namespace {

class SceneLoaderTest : public SimulatedRuntimeTest {
 protected:
  void SetUp() override {
    SimulatedRuntimeTest::SetUp();
    setEnvironment("HALVEX_SIM_SCENE", "");  // empty: the built-in scene
    simvr::releaseScriptControl();
  }

  // Writes a file into the scratch directory; returns its path.
  std::string write(const std::string &name, const std::string &contents) {
    const std::string path = scratchDirectory() + "/" + name;
    std::ofstream(path) << contents;
    return path;
  }
  void useScene(const std::string &path) { setEnvironment("HALVEX_SIM_SCENE", path); }

  // Connects, expecting the scene refused; returns what the runtime printed.
  std::string refusal() {
    testing::internal::CaptureStderr();
    EXPECT_EQ(halvex().InitOpenVRConnection(), vr::VRInitError_Init_InstallationCorrupt);
    EXPECT_FALSE(halvex().IsOpenVRConnected());
    return testing::internal::GetCapturedStderr();
  }
};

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

TEST_F(SceneLoaderTest, BadSceneFailsTheConnectionWithOneMessage) {
  const std::string path = write("bad.json", R"({"devices": [{"index": 64, "class": "hmd"}]})");
  useScene(path);
  testing::internal::CaptureStderr();
  const int32_t result = halvex().InitOpenVRConnection();
  const std::string stderrText = testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, vr::VRInitError_Init_InstallationCorrupt);
  EXPECT_FALSE(halvex().IsOpenVRConnected());
  const std::string message =
      "simulated runtime: " + path + ": devices[0].index: index outside 0..63\n";
  const size_t at = stderrText.find(message);
  ASSERT_NE(at, std::string::npos) << stderrText;
  EXPECT_EQ(stderrText.find("simulated runtime:", at + 1), std::string::npos) << stderrText;
}

TEST_F(SceneLoaderTest, MissingSceneFileFailsTheConnection) {
  const std::string path = scratchDirectory() + "/nowhere.json";
  useScene(path);
  testing::internal::CaptureStderr();
  EXPECT_EQ(halvex().InitOpenVRConnection(), vr::VRInitError_Init_InstallationCorrupt);
  const std::string stderrText = testing::internal::GetCapturedStderr();
  EXPECT_NE(stderrText.find("simulated runtime: " + path +
                            ": cannot read the scene: No such file or directory"),
            std::string::npos)
      << stderrText;
}

// Only regular files are read: anything else is refused at once, never waited on.
TEST_F(SceneLoaderTest, RefusesWhatIsNotARegularFileAtOnce) {
  alarm(60);  // a read that blocks fails the test instead of stalling it
  const std::string fifo = scratchDirectory() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string socketPath = scratchDirectory() + "/socket";
  const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
  const std::string huge = scratchDirectory() + "/huge.json";
  write("huge.json", "");
  ASSERT_EQ(truncate(huge.c_str(), (16 << 20) + 1), 0);
  const std::string keyframesFromFifo =
      write("fifo-keyframes.json", R"({"devices": [{"index": 2, "class": "generic_tracker",
          "motion": {"type": "keyframes", "file": "fifo", "device": 2}}]})");

  struct Case {
    std::string scene;
    std::string message;
  };
  const Case cases[] = {
      {fifo, fifo + ": cannot read the scene: not a regular file (a FIFO)"},
      {socketPath, socketPath + ": cannot read the scene: not a regular file (a socket)"},
      {scratchDirectory(),
       scratchDirectory() + ": cannot read the scene: not a regular file (a directory)"},
      {"/dev/null", "/dev/null: cannot read the scene: not a regular file (a character device)"},
      {huge, huge + ": cannot read the scene: larger than 16 MiB"},
      {keyframesFromFifo, keyframesFromFifo + ": devices[0].motion.file: cannot read " + fifo +
                              ": not a regular file (a FIFO)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.scene);
    useScene(c.scene);
    EXPECT_EQ(refusal(), "simulated runtime: " + c.message + "\n");
  }
  close(listening);
  alarm(0);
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
