// The simulated runtime itself: a call in any slot a tracking client must not
// use stops the process with a message naming the slot; in strict mode also a
// call in the two slots only tools use.
#include <gtest/gtest.h>
#include <hostkit/dynamic_library.h>
#include <hostkit/loader_environment.h>
#include <hostkit/process_environment.h>
#include <openvr.h>
#include <simvr/control.h>

#include <functional>
#include <string>

namespace {

// A connection's system interface, reached through the runtime module's
// client core as the loader reaches it. No fixture: each death-test child
// runs this afresh and leaves nothing behind.
vr::IVRSystem *system() {
  simvr::reset();
  std::string why;
  void *module = hostkit::openLibrary(HALVEX_SIM_CLIENT_MODULE, why);
  auto factory = reinterpret_cast<void *(*)(const char *, int *)>(
      hostkit::exportOf(module, "VRClientCoreFactory"));
  int code = 0;
  auto *core = static_cast<vr::IVRClientCore *>(factory(vr::IVRClientCore_Version, &code));
  core->Init(vr::VRApplication_Background, nullptr);
  vr::EVRInitError error = vr::VRInitError_None;
  return static_cast<vr::IVRSystem *>(core->GetGenericInterface(vr::IVRSystem_Version, &error));
}

TEST(SimulatedRuntimeDeathTest, UnusedSlotsAbortNamingThemselves) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(system()->unused29_PollNextEvent(), "slot 29 \\(PollNextEvent\\)");
  EXPECT_DEATH(system()->unused00_GetRecommendedRenderTargetSize(),
               "slot 0 \\(GetRecommendedRenderTargetSize\\)");
  EXPECT_DEATH(system()->unused44_AcknowledgeQuit_UserPrompt(),
               "slot 44 \\(AcknowledgeQuit_UserPrompt\\)");
}

// Strict mode, switched either way a test can: by the control API, or by the
// environment of a process that connects. The checks outside the death tests
// run in this process: its environment and strict mode are put back after.
TEST(SimulatedRuntimeDeathTest, StrictModeStopsAtTheSlotsOnlyToolsUse) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  hostkit::LoaderEnvironment restored;
  restored.set("HALVEX_SIM_STRICT", "");
  const std::function<vr::IVRSystem *()> strictRuntimes[] = {
      [] {
        hostkit::unsetEnvironmentVariable("HALVEX_SIM_STRICT");
        vr::IVRSystem *s = system();
        simvr::setStrictMode(true);
        return s;
      },
      [] {
        simvr::setStrictMode(false);
        hostkit::setEnvironmentVariable("HALVEX_SIM_STRICT", "1");
        return system();
      },
  };
  for (const auto &strict : strictRuntimes) {
    EXPECT_DEATH(strict()->IsTrackedDeviceConnected(0),
                 "slot 21 \\(IsTrackedDeviceConnected\\) was called in strict mode");
    char value[64];
    EXPECT_DEATH(strict()->GetStringTrackedDeviceProperty(0, vr::Prop_SerialNumber_String, value,
                                                          sizeof value, nullptr),
                 "slot 27 \\(GetStringTrackedDeviceProperty\\) was called in strict mode");
    // The library's four slots are still served.
    EXPECT_EQ(strict()->GetTrackedDeviceClass(0), vr::TrackedDeviceClass_Invalid);
  }
  simvr::setStrictMode(false);
}

}  // namespace
