// Windows: the stand-in for the OpenVR loader (openvr_api.dll, test-only)
// behaves as the loader does where the library's tests rely on it: the token
// counter, the runtime found through VR_OVERRIDE, vrclient_x64.dll loaded for
// a connection and unloaded after a failed one, the answers with none.
#include <test_support/simulated_runtime_test.h>

#include <hostkit/dynamic_library.h>
#include <windows.h>

#include <string>

namespace halvex_test {
namespace {

// The loader's exports, from the openvr_api.dll that Halvex.dll imports.
struct Loader {
  bool (*isRuntimeInstalled)();
  uint32_t (*initInternal2)(vr::EVRInitError *, vr::EVRApplicationType, const char *);
  void (*shutdownInternal)();
  bool (*isInterfaceVersionValid)(const char *);
  void *(*getGenericInterface)(const char *, vr::EVRInitError *);
  uint32_t (*getInitToken)();
  const char *(*errorAsSymbol)(vr::EVRInitError);
  const char *(*errorAsEnglishDescription)(vr::EVRInitError);
};

template <typename Fn>
void bind(void *library, const char *name, Fn &fn) {
  fn = reinterpret_cast<Fn>(hostkit::exportOf(library, name));
  ASSERT_NE(fn, nullptr) << name;
}

bool clientModuleLoaded() { return GetModuleHandleA("vrclient_x64.dll") != nullptr; }

class LoaderStandInTest : public SimulatedRuntimeTest {
 protected:
  void SetUp() override {
    SimulatedRuntimeTest::SetUp();
    library_ = hostkit::openLoadedLibrary(hostkit::kOpenVRLoaderFile);
    ASSERT_NE(library_, nullptr) << "Halvex.dll brings " << hostkit::kOpenVRLoaderFile;
    bind(library_, "VR_IsRuntimeInstalled", loader_.isRuntimeInstalled);
    bind(library_, "VR_InitInternal2", loader_.initInternal2);
    bind(library_, "VR_ShutdownInternal", loader_.shutdownInternal);
    bind(library_, "VR_IsInterfaceVersionValid", loader_.isInterfaceVersionValid);
    bind(library_, "VR_GetGenericInterface", loader_.getGenericInterface);
    bind(library_, "VR_GetInitToken", loader_.getInitToken);
    bind(library_, "VR_GetVRInitErrorAsSymbol", loader_.errorAsSymbol);
    bind(library_, "VR_GetVRInitErrorAsEnglishDescription", loader_.errorAsEnglishDescription);
  }
  void TearDown() override {
    if (library_ != nullptr) hostkit::closeLibrary(library_);
    SimulatedRuntimeTest::TearDown();
  }

  Loader loader_{};
  void *library_ = nullptr;
};

// How a connection attempt ends, and what the loader holds after it.
enum class Setup { Accepts, Refuses, NoDirectory, NoClientModule, VariableUnset };
struct Attempt {
  const char *name;
  Setup setup;
  vr::EVRInitError error;
  bool installed;  // VR_IsRuntimeInstalled before the attempt
};

void PrintTo(const Attempt &attempt, std::ostream *os) { *os << attempt.name; }

class LoaderAttemptTest : public LoaderStandInTest,
                          public ::testing::WithParamInterface<Attempt> {};

TEST_P(LoaderAttemptTest, TokenAndClientModuleFollowTheOutcome) {
  const Attempt &attempt = GetParam();
  switch (attempt.setup) {
    case Setup::Accepts:
      break;
    case Setup::Refuses:
      simvr::setInitError(vr::VRInitError_Init_HmdNotFound);
      break;
    case Setup::NoDirectory:
      removeRuntime();
      break;
    case Setup::NoClientModule:
      setEnvironment("VR_OVERRIDE", scratchDirectory());
      break;
    case Setup::VariableUnset:
      setEnvironment("VR_OVERRIDE", "");
      break;
  }
  EXPECT_EQ(loader_.isRuntimeInstalled(), attempt.installed);
  const uint32_t before = loader_.getInitToken();
  vr::EVRInitError error = static_cast<vr::EVRInitError>(-1);
  const uint32_t token = loader_.initInternal2(&error, vr::VRApplication_Background, "info");
  EXPECT_EQ(error, attempt.error);

  if (attempt.error == vr::VRInitError_None) {
    EXPECT_EQ(token, before + 1);
    EXPECT_EQ(loader_.getInitToken(), token);
    EXPECT_TRUE(clientModuleLoaded());
    ASSERT_EQ(simvr::inits().size(), 1u);
    EXPECT_EQ(simvr::inits()[0].startupInfo, "info");
    EXPECT_TRUE(loader_.isInterfaceVersionValid(vr::IVRSystem_Version));
    EXPECT_FALSE(loader_.isInterfaceVersionValid("IVRSystem_022"));
    vr::EVRInitError found = static_cast<vr::EVRInitError>(-1);
    EXPECT_NE(loader_.getGenericInterface(vr::IVRSystem_Version, &found), nullptr);
    EXPECT_EQ(found, vr::VRInitError_None);

    // Shutting down ends the connection, unloads the module, advances the counter.
    loader_.shutdownInternal();
    EXPECT_EQ(simvr::counters().cleanup, 1u);
    EXPECT_EQ(loader_.getInitToken(), token + 1);
  } else {
    EXPECT_EQ(token, 0u);
    EXPECT_EQ(loader_.getInitToken(), before);
    EXPECT_EQ(simvr::counters().cleanup, 0u);
  }
  EXPECT_FALSE(clientModuleLoaded());
  EXPECT_EQ(simvr::currentConnection(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, LoaderAttemptTest,
    ::testing::Values(Attempt{"Accepted", Setup::Accepts, vr::VRInitError_None, true},
                      Attempt{"Refused", Setup::Refuses, vr::VRInitError_Init_HmdNotFound, true},
                      Attempt{"NoRuntimeDirectory", Setup::NoDirectory,
                              vr::VRInitError_Init_InstallationNotFound, false},
                      Attempt{"OverrideNotSet", Setup::VariableUnset,
                              vr::VRInitError_Init_InstallationNotFound, false},
                      Attempt{"DirectoryWithoutClientModule", Setup::NoClientModule,
                              vr::VRInitError_Init_VRClientDLLNotFound, true}),
    [](const ::testing::TestParamInfo<Attempt> &info) { return info.param.name; });

TEST_F(LoaderStandInTest, WithoutConnectionNothingIsOffered) {
  EXPECT_FALSE(loader_.isInterfaceVersionValid(vr::IVRSystem_Version));
  vr::EVRInitError error = vr::VRInitError_None;
  EXPECT_EQ(loader_.getGenericInterface(vr::IVRSystem_Version, &error), nullptr);
  EXPECT_EQ(error, vr::VRInitError_Init_NotInitialized);
  EXPECT_EQ(simvr::counters().getGenericInterface, 0u);
}

TEST_F(LoaderStandInTest, SecondConnectionReplacesTheFirstWithoutEndingIt) {
  vr::EVRInitError error = vr::VRInitError_Unknown;
  const uint32_t first = loader_.initInternal2(&error, vr::VRApplication_Background, nullptr);
  ASSERT_EQ(error, vr::VRInitError_None);
  const uint32_t second = loader_.initInternal2(&error, vr::VRApplication_Background, nullptr);
  ASSERT_EQ(error, vr::VRInitError_None);
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(simvr::counters().cleanup, 0u);
  EXPECT_EQ(simvr::currentConnection(), 2u);
  EXPECT_FALSE(simvr::inits()[0].hasStartupInfo);

  loader_.shutdownInternal();
  EXPECT_EQ(simvr::counters().cleanup, 1u);
  EXPECT_FALSE(clientModuleLoaded());
}

TEST_F(LoaderStandInTest, ErrorNamesAndDescriptions) {
  EXPECT_STREQ(loader_.errorAsSymbol(vr::VRInitError_Init_HmdNotFound),
               "VRInitError_Init_HmdNotFound");
  EXPECT_STREQ(loader_.errorAsEnglishDescription(vr::VRInitError_Init_HmdNotFound),
               "Headset not found");
  EXPECT_STREQ(loader_.errorAsSymbol(static_cast<vr::EVRInitError>(4242)),
               "VRInitError_Unrecognized");
}

}  // namespace
}  // namespace halvex_test
