// The monitor with --web as its own process, for the tests of the web view.
#ifndef HALVEX_MONITOR_TESTS_WEB_VIEW_FIXTURE_H
#define HALVEX_MONITOR_TESTS_WEB_VIEW_FIXTURE_H

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "monitor_process.h"
#include "web_client.h"

namespace web_test {

// A monitor with --web on a port the system picks, on the default room.
class WebViewTest : public monitor_test::MonitorTest {
 protected:
  void TearDown() override {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    // A sanitizer's report from the monitor, whatever else the test saw.
    EXPECT_EQ(err().find("Sanitizer"), std::string::npos) << err();
    MonitorTest::TearDown();
  }

  void startMonitor(std::vector<std::string> args = {}, const char *web = "127.0.0.1:0",
                    const monitor_test::Environment &env = {}) {
    args.insert(args.begin(), {"--plain", "--web", web});
    std::filesystem::remove(scratch_ / "stdout");  // a monitor before this one left its own
    pid_ = start(args, env);
    status_.reset();
    const auto address = waitForWebAddress(scratch_ / "stdout", [this] { return !exited(); });
    ASSERT_TRUE(address) << err();
    address_ = *address;
  }

  // Waits up to `seconds` for the monitor to end: its exit status (or 128 +
  // signal), or -1 while it runs.
  int waitForExit(int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!exited() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status_ ? *status_ : -1;
  }

  std::string err() const {
    return monitor_test::withoutSkipSummary(monitor_test::readFile(scratch_ / "stderr"));
  }

  pid_t pid_ = -1;
  Address address_;

 private:
  bool exited() {
    if (status_) return true;
    int waitStatus = 0;
    if (waitpid(pid_, &waitStatus, WNOHANG) != pid_) return false;
    status_ = monitor_test::exitStatus(waitStatus);
    return true;
  }

  std::optional<int> status_;
};

}  // namespace web_test

#endif  // HALVEX_MONITOR_TESTS_WEB_VIEW_FIXTURE_H
