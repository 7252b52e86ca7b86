// For tests of the monitor's streams: a still scene, and what libHalvex
// answers for it when this process connects to it as a host.
#ifndef HALVEX_MONITOR_TESTS_STREAM_FIXTURE_H
#define HALVEX_MONITOR_TESTS_STREAM_FIXTURE_H

#include <hostkit/loader_environment.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "monitor_process.h"

namespace stream_test {

using Pose = std::array<double, 7>;  // x y z qw qx qy qz

// The devices the monitor is asked to show besides hands and trackers.
extern const std::vector<uint32_t> kShownDevices;
// Those of them whose pose is never valid, in index order.
extern const std::vector<uint32_t> kLostDevices;

// What libHalvex answers for the still scene, asked through the exports.
struct Answers {
  uint32_t left, right, count, highest;
  std::vector<uint32_t> trackers;  // GetGenericTrackerIndex(0), (1), ...
  std::map<uint32_t, Pose> poses;  // of every index above and kShownDevices
  std::array<double, 3> press;     // the one trigger press of the scene
};

class StreamTest : public monitor_test::MonitorTest {
 protected:
  void SetUp() override;

  // Connects a libHalvex of this process to the still scene and asks it everything.
  Answers askLibrary();

  // The monitor's arguments for the still scene, kShownDevices included.
  std::vector<std::string> sceneArguments(int frames) const;

 private:
  hostkit::LoaderEnvironment environment_;
  std::filesystem::path scene_;
};

}  // namespace stream_test

#endif  // HALVEX_MONITOR_TESTS_STREAM_FIXTURE_H
