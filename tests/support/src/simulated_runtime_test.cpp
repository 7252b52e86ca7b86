#include <test_support/simulated_runtime_test.h>

#include <cstring>
#include <filesystem>
#include <memory>

namespace halvex_test {

void SimulatedRuntimeTest::SetUp() {
  environment_ = std::make_unique<hostkit::LoaderEnvironment>();
  std::string error;
  ASSERT_TRUE(environment_->pointLoaderAt(HALVEX_SIM_RUNTIME_DIR, "halvex-test", error)) << error;
  environment_->set("XDG_CONFIG_HOME", environment_->scratchDirectory());

  simvr::reset();
  simvr::setCallLogging(true);  // tests read what the library asked
  // A call in any slot but the four the library uses aborts, so a stray one shows.
  simvr::setStrictMode(true);
  host_ = std::make_unique<HalvexHost>(HALVEX_LIBRARY_PATH);
}

void SimulatedRuntimeTest::setEnvironment(const std::string &name, const std::string &value) {
  environment_->set(name, value);
}

void SimulatedRuntimeTest::TearDown() {
  host_.reset();
  environment_.reset();
}

void SimulatedRuntimeTest::connect() {
  ASSERT_EQ(halvex().InitOpenVRConnection(), vr::VRInitError_None);
  ASSERT_TRUE(halvex().IsOpenVRConnected());
}

const char *nameOf(NoInterface state) {
  switch (state) {
    case NoInterface::NothingAttempted:
      return "NothingAttempted";
    case NoInterface::RefusedAttempt:
      return "RefusedAttempt";
    case NoInterface::AttemptWithoutInterface:
      return "AttemptWithoutInterface";
  }
  return "Unknown";
}

void PrintTo(NoInterface state, std::ostream *os) { *os << nameOf(state); }

std::string noInterfaceName(const ::testing::TestParamInfo<NoInterface> &info) {
  return nameOf(info.param);
}

uint64_t bitsOf(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

std::string exampleScene(const char *name) {
  return (std::filesystem::path(HALVEX_SCENES_DIR) / name).string();
}

void SimulatedRuntimeTest::enter(NoInterface state) {
  if (state == NoInterface::RefusedAttempt) {
    simvr::setInitError(vr::VRInitError_Init_HmdNotFound);
    ASSERT_EQ(halvex().InitOpenVRConnection(), vr::VRInitError_Init_HmdNotFound);
  } else if (state == NoInterface::AttemptWithoutInterface) {
    simvr::setOffersSystemInterface(false);
    ASSERT_EQ(halvex().InitOpenVRConnection(), vr::VRInitError_Init_InterfaceNotFound);
  }
  ASSERT_EQ(simvr::currentConnection(), 0u);
}

void SimulatedRuntimeTest::removeRuntime() {
  environment_->set("VR_OVERRIDE", environment_->scratchDirectory() + "/no-runtime-here");
}

void SimulatedRuntimeTest::reloadLibrary() {
  host_.reset();
  host_ = std::make_unique<HalvexHost>(HALVEX_LIBRARY_PATH);
}

std::vector<simvr::Call> SimulatedRuntimeTest::callsOf(simvr::Method method) {
  std::vector<simvr::Call> matching;
  for (const simvr::Call &call : simvr::calls()) {
    if (call.method == method) matching.push_back(call);
  }
  return matching;
}

vr::HmdMatrix34_t at(float x, float y, float z) {
  const float identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  return simvr::poseMatrix(identity, x, y, z);
}

vr::TrackedDevicePose_t poseAt(float x, float y, float z, bool valid) {
  vr::TrackedDevicePose_t pose{};
  pose.mDeviceToAbsoluteTracking = at(x, y, z);
  pose.eTrackingResult = vr::TrackingResult_Running_OK;
  pose.bPoseIsValid = valid;
  pose.bDeviceIsConnected = true;
  return pose;
}

vr::VREvent_t buttonEvent(uint32_t type, uint32_t deviceIndex, uint32_t button) {
  vr::VREvent_t e{};
  e.eventType = type;
  e.trackedDeviceIndex = deviceIndex;
  e.eventAgeSeconds = 0.02f;
  e.data.controller.button = button;
  return e;
}

vr::VREvent_t triggerPress(uint32_t deviceIndex) {
  return buttonEvent(vr::VREvent_ButtonPress, deviceIndex, vr::k_EButton_SteamVR_Trigger);
}

}  // namespace halvex_test
