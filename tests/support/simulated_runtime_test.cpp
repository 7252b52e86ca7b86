#include "simulated_runtime_test.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>

namespace halvex_test {

void SimulatedRuntimeTest::setEnv(const char *name, const std::string &value) {
  const char *old = std::getenv(name);
  savedEnv_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
  setenv(name, value.c_str(), 1);
}

void SimulatedRuntimeTest::SetUp() {
  char scratch[] = "/tmp/halvex-test-XXXXXX";
  ASSERT_NE(mkdtemp(scratch), nullptr);
  scratchDir_ = scratch;
  std::filesystem::create_directories(scratchDir_ + "/config");
  std::filesystem::create_directories(scratchDir_ + "/log");

  setEnv("VR_OVERRIDE", HALVEX_SIM_RUNTIME_DIR);
  setEnv("VR_CONFIG_PATH", scratchDir_ + "/config");
  setEnv("VR_LOG_PATH", scratchDir_ + "/log");
  setEnv("VR_PATHREG_OVERRIDE", scratchDir_ + "/no-path-registry.vrpath");
  setEnv("XDG_CONFIG_HOME", scratchDir_);

  simvr::reset();
  host_ = std::make_unique<HalvexHost>(HALVEX_LIBRARY_PATH);
}

void SimulatedRuntimeTest::TearDown() {
  host_.reset();
  for (auto it = savedEnv_.rbegin(); it != savedEnv_.rend(); ++it) {
    if (it->second) {
      setenv(it->first.c_str(), it->second->c_str(), 1);
    } else {
      unsetenv(it->first.c_str());
    }
  }
  savedEnv_.clear();
  std::error_code ignored;
  std::filesystem::remove_all(scratchDir_, ignored);
}

void SimulatedRuntimeTest::connect() {
  ASSERT_EQ(halvex().InitOpenVRConnection(), vr::VRInitError_None);
  ASSERT_TRUE(halvex().IsOpenVRConnected());
}

const char *nameOf(NoInterface state) {
  switch (state) {
    case NoInterface::NothingAttempted: return "NothingAttempted";
    case NoInterface::RefusedAttempt: return "RefusedAttempt";
    case NoInterface::AttemptWithoutInterface: return "AttemptWithoutInterface";
  }
  return "Unknown";
}

void PrintTo(NoInterface state, std::ostream *os) { *os << nameOf(state); }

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
  setEnv("VR_OVERRIDE", scratchDir_ + "/no-runtime-here");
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

vr::HmdMatrix34_t matrix(const float (&rotation)[3][3], float x, float y, float z) {
  vr::HmdMatrix34_t m{};
  const float position[3] = {x, y, z};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m.m[r][c] = rotation[r][c];
    m.m[r][3] = position[r];
  }
  return m;
}

vr::HmdMatrix34_t at(float x, float y, float z) {
  const float identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  return matrix(identity, x, y, z);
}

simvr::Slot device(vr::ETrackedDeviceClass deviceClass, const vr::HmdMatrix34_t &pose,
                   bool poseIsValid) {
  simvr::Slot slot;
  slot.deviceClass = deviceClass;
  slot.pose = pose;
  slot.poseIsValid = poseIsValid;
  slot.connected = true;
  return slot;
}

}  // namespace halvex_test
