// A fixture that puts the simulated runtime where the real loader looks for a
// runtime, resets its script, puts it in strict mode (a slot beyond the
// library's four aborts), and loads a fresh libHalvex for every test. The
// loader's environment is restored in TearDown.
#ifndef HALVEX_TESTS_SIMULATED_RUNTIME_TEST_H
#define HALVEX_TESTS_SIMULATED_RUNTIME_TEST_H

#include <test_support/halvex_host.h>

#include <hostkit/loader_environment.h>

#include <gtest/gtest.h>
#include <openvr.h>
#include <simvr/control.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace halvex_test {

// The ways a library can be left without a system interface to reach.
enum class NoInterface { NothingAttempted, RefusedAttempt, AttemptWithoutInterface };
const char *nameOf(NoInterface state);
void PrintTo(NoInterface state, std::ostream *os);
// Every such state and their test names, for INSTANTIATE_TEST_SUITE_P.
inline auto allNoInterfaceStates() {
  return ::testing::Values(NoInterface::NothingAttempted, NoInterface::RefusedAttempt,
                           NoInterface::AttemptWithoutInterface);
}
std::string noInterfaceName(const ::testing::TestParamInfo<NoInterface> &info);

// The bit pattern of a double: -0.0, NaN and exact values compare exactly.
uint64_t bitsOf(double value);

// The path of a scene file the project ships in simvr/examples.
std::string exampleScene(const char *name);

class SimulatedRuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  const HalvexApi &halvex() const { return host_->api(); }

  // Connects and expects success.
  void connect();
  // Leaves the library in that state: no attempt, or one that failed.
  void enter(NoInterface state);
  // Makes the loader find no runtime at all.
  void removeRuntime();
  // Unloads and loads the library again: a freshly loaded library.
  void reloadLibrary();
  // Sets an environment variable for this test only.
  void setEnvironment(const std::string &name, const std::string &value);
  // A directory of this test's own, removed after it.
  const std::string &scratchDirectory() const { return environment_->scratchDirectory(); }

  // Calls of one method in the log, in order.
  static std::vector<simvr::Call> callsOf(simvr::Method method);

 private:
  // Declared first, so it outlives the library that reached the loader.
  std::unique_ptr<hostkit::LoaderEnvironment> environment_;
  std::unique_ptr<HalvexHost> host_;
};

// Short names for the runtime's scripting helpers.
inline vr::HmdMatrix34_t matrix(const float (&rotation)[3][3], float x, float y, float z) {
  return simvr::poseMatrix(rotation, x, y, z);
}
inline simvr::DeviceState device(vr::ETrackedDeviceClass deviceClass, const vr::HmdMatrix34_t &pose,
                                 bool poseIsValid = true) {
  return simvr::deviceSlot(deviceClass, pose, poseIsValid);
}
// Identity rotation at a position.
vr::HmdMatrix34_t at(float x, float y, float z);
// A tracked pose at a position, as the runtime delivers one with an event.
vr::TrackedDevicePose_t poseAt(float x, float y, float z, bool valid = true);
// A controller event 0.02 s old, and the trigger press of one device.
vr::VREvent_t buttonEvent(uint32_t type, uint32_t deviceIndex, uint32_t button);
vr::VREvent_t triggerPress(uint32_t deviceIndex);

}  // namespace halvex_test

#endif  // HALVEX_TESTS_SIMULATED_RUNTIME_TEST_H
