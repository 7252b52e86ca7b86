// A host that switched its locale to one with a decimal comma still gets the
// shipped scenes, their keyframe recordings included, read exactly.
#include <test_support/comma_decimal_locale.h>
#include <test_support/simulated_runtime_test.h>

#include <simvr_scene/scene_files.h>

#include <string>
#include <variant>

namespace halvex_test {
namespace {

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
    int32_t device;     // one that stands still
    double x, y, z;
  };
  const Case cases[] = {
      {"", 1, -2.2, 2.5, -2.2},
      {"minimal.json", 3, 0.25, 1.0, -0.5},
      {"replay.json", 0, 0.0, 1.7, 0.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string("scene ") + (*c.scene != '\0' ? c.scene : "(built in)"));
    setEnvironment("HALVEX_SIM_SCENE", *c.scene != '\0' ? exampleScene(c.scene) : "");
    testing::internal::CaptureStderr();
    const int32_t result = halvex().InitOpenVRConnection();
    const std::string messages = testing::internal::GetCapturedStderr();
    ASSERT_EQ(result, vr::VRInitError_None) << messages;
    EXPECT_EQ(halvex().GetTrackedObjectXPosition(c.device), static_cast<float>(c.x));
    EXPECT_EQ(halvex().GetTrackedObjectYPosition(c.device), static_cast<float>(c.y));
    EXPECT_EQ(halvex().GetTrackedObjectZPosition(c.device), static_cast<float>(c.z));
    reloadLibrary();
  }
}

TEST_F(SceneLocaleTest, RecordingReadsTheSameUnderACommaDecimalLocale) {
  const std::string replay = exampleScene("replay.json");
  const simvr::scene::ParseResult inC = simvr::scene::loadSceneFile(replay);
  ASSERT_TRUE(inC.scene) << inC.error;
  const CommaDecimalLocale locale;
  ASSERT_EQ(locale.problem(), "");
  const simvr::scene::ParseResult inComma = simvr::scene::loadSceneFile(replay);
  ASSERT_TRUE(inComma.scene) << inComma.error;
  for (size_t d : {1u, 2u}) {  // the two keyframe devices
    const auto &want = std::get<simvr::scene::KeyframeMotion>(inC.scene->devices[d].motion.path);
    const auto &got = std::get<simvr::scene::KeyframeMotion>(inComma.scene->devices[d].motion.path);
    ASSERT_EQ(got.frames->size(), want.frames->size());
    for (size_t i = 0; i < want.frames->size(); ++i) {
      const simvr::scene::Keyframe &w = (*want.frames)[i], &g = (*got.frames)[i];
      const simvr::scene::Pose &a = w.pose, &b = g.pose;
      EXPECT_EQ(bitsOf(g.time), bitsOf(w.time)) << i;
      EXPECT_EQ(bitsOf(b.position.x), bitsOf(a.position.x)) << i;
      EXPECT_EQ(bitsOf(b.position.y), bitsOf(a.position.y)) << i;
      EXPECT_EQ(bitsOf(b.position.z), bitsOf(a.position.z)) << i;
      EXPECT_EQ(bitsOf(b.orientation.w), bitsOf(a.orientation.w)) << i;
      EXPECT_EQ(bitsOf(b.orientation.y), bitsOf(a.orientation.y)) << i;
    }
  }
}

}  // namespace
}  // namespace halvex_test
