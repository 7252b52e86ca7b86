// The simulated runtime itself: a call in any slot a tracking client must not
// use stops the process with a message naming the slot.
#include "support/simulated_runtime_test.h"

#include <dlfcn.h>

namespace halvex_test {
namespace {

class SimulatedRuntimeSelfTest : public SimulatedRuntimeTest {
 protected:
  // The runtime module's client core, reached as the loader reaches it.
  static vr::IVRSystem *system() {
    void *module = dlopen(HALVEX_SIM_RUNTIME_DIR "/bin/linux64/vrclient.so", RTLD_NOW);
    auto factory = reinterpret_cast<void *(*)(const char *, int *)>(
        dlsym(module, "VRClientCoreFactory"));
    int code = 0;
    auto *core = static_cast<vr::IVRClientCore *>(factory(vr::IVRClientCore_Version, &code));
    core->Init(vr::VRApplication_Background, nullptr);
    vr::EVRInitError error = vr::VRInitError_None;
    return static_cast<vr::IVRSystem *>(core->GetGenericInterface(vr::IVRSystem_Version, &error));
  }
};

using DeathTest = SimulatedRuntimeSelfTest;

TEST_F(DeathTest, UnusedSlotsAbortNamingThemselves) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(system()->unused29_PollNextEvent(), "slot 29 \\(PollNextEvent\\)");
  EXPECT_DEATH(system()->unused00_GetRecommendedRenderTargetSize(),
               "slot 0 \\(GetRecommendedRenderTargetSize\\)");
  EXPECT_DEATH(system()->unused44_AcknowledgeQuit_UserPrompt(),
               "slot 44 \\(AcknowledgeQuit_UserPrompt\\)");
}

}  // namespace
}  // namespace halvex_test
