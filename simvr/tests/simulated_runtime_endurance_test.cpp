// The simulated runtime over a long session: a host served for hours leaves
// nothing behind per call, and a scene's animator may rescript the runtime
// while it runs.
#include <test_support/halvex_host.h>
#include <test_support/simulated_runtime_test.h>

#include <gtest/gtest.h>
#include <hostkit/loader_environment.h>
#include <openvr.h>
#include <simvr/control.h>

#include <cstdlib>
#include <string>

namespace halvex_test {
namespace {

// No fixture: the runtime as a host meets it, never scripted, serving its
// built-in scene. Tests before this one in the same process may have left it
// scripted, logging and strict: it is put back as a process starts with it.
TEST(SimulatedRuntimeEnduranceTest, ServingAHostLogsNothingUntilSwitchedOn) {
  simvr::reset();
  simvr::releaseScriptControl();
  simvr::setStrictMode(false);
  hostkit::LoaderEnvironment environment;
  std::string error;
  ASSERT_TRUE(environment.pointLoaderAt(HALVEX_SIM_RUNTIME_DIR, "halvex-test", error)) << error;
  environment.set("XDG_CONFIG_HOME", environment.scratchDirectory());
  environment.set("HALVEX_SIM_SCENE", "");
  environment.set("HALVEX_SIM_STRICT", "");
  const HalvexHost host(HALVEX_LIBRARY_PATH);
  const HalvexApi &api = host.api();
  ASSERT_EQ(api.InitOpenVRConnection(), vr::VRInitError_None);
  for (int i = 0; i < 1000; ++i) {
    api.GetTrackedObjectXPosition(0);
    api.GetNumberOfGenericTrackers();
    std::free(api.GetControllerPositionAtTriggerPress());
  }
  EXPECT_EQ(api.GetRightControllerIndex(), 4u);  // the scene is served
  EXPECT_TRUE(simvr::calls().empty());
  EXPECT_TRUE(simvr::inits().empty());

  simvr::setCallLogging(true);
  api.GetLeftControllerIndex();
  ASSERT_EQ(simvr::calls().size(), 1u);
  EXPECT_EQ(simvr::calls()[0].method, simvr::Method::GetTrackedDeviceIndexForControllerRole);

  // reset() clears the log and switches it off again.
  simvr::reset();
  simvr::releaseScriptControl();
  ASSERT_EQ(api.InitOpenVRConnection(), vr::VRInitError_None);
  api.GetLeftControllerIndex();
  EXPECT_TRUE(simvr::calls().empty());
  EXPECT_TRUE(simvr::inits().empty());
}

class AnimatorTest : public SimulatedRuntimeTest {};

// Counts its live copies outside any animator: what an animator reads there
// after rescripting is sound even if the animator was destroyed meanwhile.
int g_liveWitnesses = 0;
bool g_aliveAfterRescript = false;
struct Witness {
  Witness() { ++g_liveWitnesses; }
  Witness(const Witness &) { ++g_liveWitnesses; }
  ~Witness() { --g_liveWitnesses; }
};

TEST_F(AnimatorTest, MayResetOrReplaceItselfWhileItRuns) {
  struct Case {
    const char *name;
    void (*rescript)();
  };
  const Case cases[] = {
      {"reset", [] { simvr::reset(); }},
      {"replaced", [] { simvr::setAnimator([](double) {}); }},
      {"removed", [] { simvr::setAnimator(nullptr); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    simvr::reset();
    connect();
    int runs = 0;
    simvr::setAnimator([held = Witness(), rescript = c.rescript, &runs](double) {
      ++runs;
      rescript();
      g_aliveAfterRescript = g_liveWitnesses == 1;
    });
    ASSERT_EQ(g_liveWitnesses, 1);
    g_aliveAfterRescript = false;
    halvex().GetLeftControllerIndex();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(g_aliveAfterRescript) << "the animator was destroyed while it ran";
    EXPECT_EQ(g_liveWitnesses, 0) << "the animator outlived the call that replaced it";
    halvex().GetLeftControllerIndex();
    EXPECT_EQ(runs, 1);
  }
}

}  // namespace
}  // namespace halvex_test
