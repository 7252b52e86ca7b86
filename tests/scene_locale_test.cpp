// A host that switched its locale to one with a decimal comma still gets the
// shipped scenes, their keyframe recordings included, read exactly.
#include "support/comma_decimal_locale.h"
#include "support/simulated_runtime_test.h"

#include <string>

namespace halvex_test {
namespace {

// Metres a recording may have moved by the first query: 80 ms at 0.63 m/s.
constexpr double kMotionSinceConnect = 0.05;

class SceneLocaleTest : public SimulatedRuntimeTest {
 protected:
  void SetUp() override {
    SimulatedRuntimeTest::SetUp();
    simvr::releaseScriptControl();
  }
};

TEST_F(SceneLocaleTest, ShippedScenesConnectUnderACommaDecimalLocale) {
  const CommaDecimalLocale locale;
  ASSERT_EQ(locale.problem(), "");
  struct Case {
    const char *scene;  // empty: the built-in default
    int32_t device;
    double x, y, z;  // where it is at connection, from the scene or its recording
  };
  const Case cases[] = {
      {"", 1, -2.2, 2.5, -2.2},
      {"minimal.json", 3, 0.25, 1.0, -0.5},
      {"replay.json", 2, 0.8, 1.1, 0.0},
      {"replay.json", 3, 0.3, 0.9, -0.4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string("scene ") + (*c.scene != '\0' ? c.scene : "(built in)"));
    setEnvironment("HALVEX_SIM_SCENE", *c.scene != '\0' ? exampleScene(c.scene) : "");
    testing::internal::CaptureStderr();
    const int32_t result = halvex().InitOpenVRConnection();
    const std::string messages = testing::internal::GetCapturedStderr();
    ASSERT_EQ(result, vr::VRInitError_None) << messages;
    // Recordings move from their first row at once (tracker 2 at 0.63 m/s),
    // so a slow or loaded machine finds them a little on. A number misread
    // under the decimal comma ("1.1" as 1, "0.8" as 0) is off by 0.1 or more.
    EXPECT_NEAR(halvex().GetTrackedObjectXPosition(c.device), c.x, kMotionSinceConnect);
    EXPECT_NEAR(halvex().GetTrackedObjectYPosition(c.device), c.y, kMotionSinceConnect);
    EXPECT_NEAR(halvex().GetTrackedObjectZPosition(c.device), c.z, kMotionSinceConnect);
    reloadLibrary();
  }
}

}  // namespace
}  // namespace halvex_test
