// A fixture for scenes through the real loader: the runtime out of script
// control, so a connection loads the scene that HALVEX_SIM_SCENE names.
#ifndef SIMVR_TESTS_SCENE_LOADER_FIXTURE_H
#define SIMVR_TESTS_SCENE_LOADER_FIXTURE_H

#include <test_support/simulated_runtime_test.h>

#include <fstream>
#include <string>
#include <vector>

namespace halvex_test {

class SceneLoaderTest : public SimulatedRuntimeTest {
 protected:
  void SetUp() override {
    SimulatedRuntimeTest::SetUp();
    setEnvironment("HALVEX_SIM_SCENE", "");  // empty: the built-in scene
    setEnvironment("HALVEX_SIM_FROM", "");   // empty: each scene from its own start
    simvr::releaseScriptControl();
  }

  // Writes a file into the scratch directory; returns its path.
  std::string write(const std::string &name, const std::string &contents) {
    const std::string path = scratchDirectory() + "/" + name;
    std::ofstream(path) << contents;
    return path;
  }
  void useScene(const std::string &path) { setEnvironment("HALVEX_SIM_SCENE", path); }

  // A scene file and the one message that refuses it (after "simulated runtime: ").
  struct Refusal {
    std::string scene;
    std::string message;
  };
  // Each scene in turn refuses the connection with its message.
  void expectRefusals(const std::vector<Refusal> &refusals) {
    for (const Refusal &r : refusals) {
      SCOPED_TRACE(r.scene);
      useScene(r.scene);
      EXPECT_EQ(refusal(), "simulated runtime: " + r.message + "\n");
    }
  }

  // Connects, expecting the scene refused; returns what the runtime printed.
  std::string refusal() {
    testing::internal::CaptureStderr();
    EXPECT_EQ(halvex().InitOpenVRConnection(), vr::VRInitError_Init_InstallationCorrupt);
    EXPECT_FALSE(halvex().IsOpenVRConnected());
    return testing::internal::GetCapturedStderr();
  }
};

}  // namespace halvex_test

#endif  // SIMVR_TESTS_SCENE_LOADER_FIXTURE_H
