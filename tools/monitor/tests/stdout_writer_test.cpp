// Standard output behind a pipe nobody reads, and the stop signals that end a
// wait for room in it: each case runs in a forked child whose standard output
// is the full pipe, so a wait that never ends shows as a child that has to be
// killed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <initializer_list>
#include <string>
#include <thread>

#include "platform/run_signals.h"
#include "platform/stdout_writer.h"

namespace {

using monitor::OutputResult;

// A child's exit status for each way a write can end.
constexpr int kWentOn = 10, kEndedQuietly = 11, kFailed = 12;

int statusOf(const OutputResult &result) {
  if (result.goesOn()) return kWentOn;
  return result.failed() ? kFailed : kEndedQuietly;
}

// Fills the pipe `writeEnd` leads into, without waiting.
void fill(int writeEnd) {
  const int flags = fcntl(writeEnd, F_GETFL);
  fcntl(writeEnd, F_SETFL, flags | O_NONBLOCK);
  const std::string block(65536, 'x');
  while (write(writeEnd, block.data(), block.size()) > 0) {
  }
  fcntl(writeEnd, F_SETFL, flags);
}

class FullPipe : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe2(ends_, O_CLOEXEC), 0);
    // Read without waiting, so a child that never ends cannot hold the test.
    fcntl(ends_[0], F_SETFL, O_NONBLOCK);
  }
  void TearDown() override {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    for (const int end : ends_) {
      if (end >= 0) close(end);
    }
  }

  // Starts `body` in a child whose standard output is the full pipe, with the
  // monitor's stop signals watched; its result becomes the child's status.
  template <typename Body>
  void startChild(Body body) {
    // Stop signals wait until the child watches them: one sent early is
    // taken by its handler, never by the default action.
    sigset_t stops, before;
    sigemptyset(&stops);
    for (const int stop : {SIGINT, SIGTERM}) sigaddset(&stops, stop);
    sigprocmask(SIG_BLOCK, &stops, &before);
    child_ = fork();
    if (child_ == 0) {
      monitor::watchStopSignals();
      dup2(ends_[1], STDOUT_FILENO);
      fill(STDOUT_FILENO);
      sigprocmask(SIG_SETMASK, &before, nullptr);
      _exit(statusOf(body()));
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    ASSERT_GE(child_, 0);
    close(ends_[1]);
    ends_[1] = -1;
  }

  // The child's exit status, or -1 when it is still waiting after 20 s. Each
  // `poke` runs every 20 ms while it runs.
  template <typename Poke>
  int childStatus(Poke poke) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      int waitStatus = 0;
      if (waitpid(child_, &waitStatus, WNOHANG) == child_) {
        child_ = -1;
        return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
      }
      poke();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

  // What the pipe holds now (all of it once the child is gone).
  std::string drained() {
    std::string text;
    char buffer[65536];
    for (ssize_t n; (n = read(ends_[0], buffer, sizeof buffer)) > 0;) {
      text.append(buffer, static_cast<size_t>(n));
    }
    return text;
  }

  int ends_[2] = {-1, -1};
  pid_t child_ = -1;
};

TEST_F(FullPipe, AStopThatCameJustBeforeAFrameEndsItInsteadOfWaiting) {
  startChild([] {
    raise(SIGTERM);  // taken and noted before the write begins
    return monitor::writeStandardOutput("frame 1\n");
  });
  EXPECT_EQ(childStatus([] {}), kEndedQuietly);
  EXPECT_EQ(drained().find("frame"), std::string::npos);
}

TEST_F(FullPipe, AStopWhileAFrameWaitsEndsIt) {
  startChild([] { return monitor::writeStandardOutput("frame 1\n"); });
  const pid_t child = child_;
  EXPECT_EQ(childStatus([child] { kill(child, SIGTERM); }), kEndedQuietly);
}

TEST_F(FullPipe, WhatRestoresTheTerminalAfterAStopWaitsForRoom) {
  startChild([] {
    raise(SIGTERM);
    return monitor::writeStandardOutputAfterStop("restored\n");
  });
  // Reading makes the room it waits for.
  std::string text;
  EXPECT_EQ(childStatus([this, &text] { text += drained(); }), kWentOn);
  text += drained();
  EXPECT_EQ(text.substr(text.size() - 9), "restored\n");
}

TEST_F(FullPipe, AFurtherStopEndsTheWaitOfWhatRestoresTheTerminal) {
  startChild([] {
    raise(SIGTERM);
    return monitor::writeStandardOutputAfterStop("restored\n");
  });
  const pid_t child = child_;
  EXPECT_EQ(childStatus([child] { kill(child, SIGINT); }), kEndedQuietly);
  EXPECT_EQ(drained().find("restored"), std::string::npos);
}

TEST_F(FullPipe, AFrameLongerThanPipeBufReachesAReaderWhole) {
  std::string frame;
  for (int line = 0; line < 1000; ++line) frame += "controller " + std::to_string(line) + " x=1\n";
  ASSERT_GT(frame.size(), 2u * PIPE_BUF);
  startChild([&frame] { return monitor::writeStandardOutput(frame); });
  std::string text;
  EXPECT_EQ(childStatus([this, &text] { text += drained(); }), kWentOn);
  text += drained();
  EXPECT_EQ(text.substr(text.size() - frame.size()), frame);
}

}  // namespace
