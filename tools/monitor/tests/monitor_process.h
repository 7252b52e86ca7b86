// Running halvex-monitor as a user does, for the tests: a separate process with
// its own environment, output to files or to a pseudo-terminal.
#ifndef HALVEX_MONITOR_TESTS_MONITOR_PROCESS_H
#define HALVEX_MONITOR_TESTS_MONITOR_PROCESS_H

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "screen_capture.h"

namespace monitor_test {

struct Outcome {
  int status;  // exit status, or 128 + signal
  std::string out;
  std::string err;       // withoutSkipSummary
  uint64_t skipped = 0;  // skippedFrames of the whole standard error
};

using Environment = std::vector<std::pair<std::string, std::string>>;

std::string readFile(const std::filesystem::path &path);

std::vector<std::string> lines(const std::string &text);

// Standard error without the line a run that skipped frames ends with
// ("halvex-monitor: skipped N of M frames, ..."): a loaded machine may make
// any run at a high rate skip a few, which says nothing of what a test looks
// at. The frame grid's tests read that line from the file itself.
std::string withoutSkipSummary(std::string err);

// The frames that line says were skipped, wherever it is in `err` (on a
// terminal it follows the screen's restoring); 0 when there is none. With
// the frames taken, they make up the slots a --frames run counts.
uint64_t skippedFrames(const std::string &err);

// Exit status, or 128 + signal.
int exitStatus(int waitStatus);

// In a child: the environment a test asks for, on top of one that keeps
// scenes and the user's runtime out of it; then the monitor.
[[noreturn]] void execMonitor(const std::vector<std::string> &args, const Environment &env);

// The same monitor started with posix_spawn, for a test whose own threads run
// meanwhile (a child of fork() could find their locks held): stdin from
// /dev/null, stdout and stderr to the files given. The child's id, or -1.
pid_t spawnMonitor(const std::vector<std::string> &args, const Environment &env,
                   const std::string &outPath, const std::string &errPath);

// How a started monitor's process is set up besides its arguments and environment.
struct Child {
  std::string stdoutPath;                      // empty: a file in the scratch directory, read back
  std::optional<unsigned long> fileSizeLimit;  // bytes a file may grow to (RLIMIT_FSIZE)
  int stdoutDescriptor = -1;                   // else stdout goes there (e.g. a pipe)
};

// Each test in a scratch directory of its own, where the monitor's scratch
// directories go too, to be seen there.
class MonitorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  Environment baseEnvironment() const;

  // Starts the monitor with stdin from /dev/null and stdout, stderr to files.
  pid_t start(const std::vector<std::string> &args, const Environment &extra,
              const Child &child = {});
  // Waits for the monitor's end; `whileRunning`, if given, is called over and
  // over until then (it should wait a little each time), and once more after.
  Outcome finish(pid_t pid, const std::function<void()> &whileRunning = {});
  Outcome run(const std::vector<std::string> &args, const Environment &extra = {},
              const Child &child = {});

  // Runs the monitor on a pseudo-terminal to its end, as from an interactive shell.
  Outcome runOnTerminal(const std::vector<std::string> &args);

  bool scratchOfMonitorLeft() const;

  std::filesystem::path scratch_;
};

// The monitor in a pseudo-terminal of a given size, under a small job-control
// shell of its own, so Ctrl-Z stops it and the shell continues it as `fg`
// does. The shell prints "\n[stopped]\n" when the monitor stops and
// "\n[continued]\n" when it has sent it on.
class TerminalSession {
 public:
  TerminalSession(const std::vector<std::string> &args, const Environment &env, int columns,
                  int rows);
  ~TerminalSession();
  TerminalSession(const TerminalSession &) = delete;
  TerminalSession &operator=(const TerminalSession &) = delete;

  // Reads until `text` has appeared after `from` (a position in output());
  // returns where it starts, or npos after `timeout`.
  size_t waitFor(const std::string &text, size_t from = 0,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20));

  // Keys as typed (e.g. "\x03" for Ctrl-C, "\x1a" for Ctrl-Z).
  void type(const std::string &keys);
  // A new window size: the terminal sends SIGWINCH.
  void resize(int columns, int rows);
  // A signal to the monitor's process group, as from another terminal.
  void signalMonitor(int signal);

  // Reads to the end; the monitor's exit status (or 128 + signal).
  int finish();

  const std::string &output() const { return output_; }

 private:
  bool readSome(std::chrono::milliseconds timeout);

  int master_ = -1;
  pid_t shell_ = -1;
  std::string output_;
};

}  // namespace monitor_test

#endif  // HALVEX_MONITOR_TESTS_MONITOR_PROCESS_H
