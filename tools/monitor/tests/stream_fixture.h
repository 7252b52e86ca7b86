// For tests of the monitor's streams: a still scene, what libHalvex answers
// for it in this process, and the monitor run on it as a separate process.
#ifndef HALVEX_MONITOR_TESTS_STREAM_FIXTURE_H
#define HALVEX_MONITOR_TESTS_STREAM_FIXTURE_H

#include <gtest/gtest.h>
#include <hostkit/loader_environment.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace stream_test {

using Pose = std::array<double, 7>;  // x y z qw qx qy qz

// The devices the monitor is asked to show besides hands and trackers.
extern const std::vector<uint32_t> kShownDevices;

// What libHalvex answers for the still scene, asked through the exports.
struct Answers {
  uint32_t left, right, count, highest;
  std::vector<uint32_t> trackers;  // GetGenericTrackerIndex(0), (1), ...
  std::map<uint32_t, Pose> poses;  // of every index above and kShownDevices
  std::array<double, 3> press;     // the one trigger press of the scene
};

struct Outcome {
  int status;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

std::vector<std::string> lines(const std::string &text);

class StreamTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // Connects a libHalvex of this process to the still scene and asks it everything.
  Answers askLibrary();

  // The monitor's arguments for the still scene, kShownDevices included.
  std::vector<std::string> sceneArguments(int frames) const;

  // Runs the monitor to its end, stdout and stderr kept; `whileRunning` is
  // called over and over until it has exited, and once more after.
  Outcome runMonitor(const std::vector<std::string> &args,
                     const std::function<void(pid_t)> &whileRunning = {});

  const std::filesystem::path &scratch() const { return scratch_; }

 private:
  hostkit::LoaderEnvironment environment_;
  std::filesystem::path scratch_;
  std::filesystem::path scene_;
};

}  // namespace stream_test

#endif  // HALVEX_MONITOR_TESTS_STREAM_FIXTURE_H
