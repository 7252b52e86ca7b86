#include "monitor_process.h"

#include <hostkit/process_environment.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

namespace monitor_test {
namespace {

namespace fs = std::filesystem;

void say(const char *text) {
  for (size_t left = std::char_traits<char>::length(text); left > 0;) {
    const ssize_t n = write(STDOUT_FILENO, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<size_t>(n);
  }
}

// In the terminal's session leader: the monitor as a foreground job, stopped
// and continued as an interactive shell does.
[[noreturn]] void jobControlShell(const std::vector<std::string> &args, const Environment &env) {
  signal(SIGTTOU, SIG_IGN);
  const pid_t monitor = fork();
  if (monitor == 0) {
    setpgid(0, 0);
    tcsetpgrp(STDIN_FILENO, getpid());
    signal(SIGTTOU, SIG_DFL);
    execMonitor(args, env);
  }
  setpgid(monitor, monitor);
  tcsetpgrp(STDIN_FILENO, monitor);
  for (;;) {
    int waitStatus = 0;
    if (waitpid(monitor, &waitStatus, WUNTRACED) < 0) _exit(125);
    if (!WIFSTOPPED(waitStatus)) _exit(exitStatus(waitStatus));
    tcsetpgrp(STDIN_FILENO, getpgrp());
    say("\n[stopped]\n");
    usleep(300 * 1000);
    tcsetpgrp(STDIN_FILENO, monitor);
    kill(-monitor, SIGCONT);
    say("\n[continued]\n");
  }
}

}  // namespace

std::string readFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// How the run's last line counting the frames the grid skipped begins.
constexpr std::string_view kSkipSummary = "halvex-monitor: skipped ";

std::string withoutSkipSummary(std::string err) {
  const size_t lineStart = err.size() < 2 ? 0 : err.rfind('\n', err.size() - 2) + 1;
  if (!err.empty() && err.back() == '\n' &&
      err.compare(lineStart, kSkipSummary.size(), kSkipSummary) == 0 &&
      err.find(" frames, each more than a period late ", lineStart) != std::string::npos) {
    err.erase(lineStart);
  }
  return err;
}

uint64_t skippedFrames(const std::string &err) {
  for (size_t at = err.find(kSkipSummary); at != std::string::npos;
       at = err.find(kSkipSummary, at + 1)) {
    uint64_t skipped = 0;
    const char *first = err.data() + at + kSkipSummary.size();
    const auto [end, failed] = std::from_chars(first, err.data() + err.size(), skipped);
    if (failed == std::errc() && err.compare(static_cast<size_t>(end - err.data()), 4, " of ") == 0)
      return skipped;
  }
  return 0;
}

int exitStatus(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

[[noreturn]] void execMonitor(const std::vector<std::string> &args, const Environment &env) {
  unsetenv("HALVEX_SIM_SCENE");
  unsetenv("HALVEX_SIM_REMOTE");
  for (const auto &[name, value] : env) setenv(name.c_str(), value.c_str(), 1);
  std::vector<char *> argv{const_cast<char *>(MONITOR_PATH)};
  for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
  argv.push_back(nullptr);
  execv(MONITOR_PATH, argv.data());
  _exit(127);
}

pid_t spawnMonitor(const std::vector<std::string> &args, const Environment &env,
                   const std::string &outPath, const std::string &errPath) {
  std::vector<std::string> variables;
  for (char **at = environ; *at != nullptr; ++at) {
    const std::string variable = *at;
    const std::string name = variable.substr(0, variable.find('='));
    bool replaced = name == "HALVEX_SIM_SCENE" || name == "HALVEX_SIM_REMOTE";
    for (const auto &given : env) replaced = replaced || given.first == name;
    if (!replaced) variables.push_back(variable);
  }
  for (const auto &[name, value] : env) variables.push_back(name + "=" + value);
  std::vector<char *> envp;
  for (std::string &variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::vector<char *> argv{const_cast<char *>(MONITOR_PATH)};
  for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, outPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, errPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, MONITOR_PATH, &files, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&files);
  return failed == 0 ? pid : -1;
}

void MonitorTest::SetUp() {
  std::string error;
  const std::optional<std::string> scratch =
      hostkit::makeScratchDirectory("halvex-monitor-test", error);
  ASSERT_TRUE(scratch) << error;
  scratch_ = *scratch;
  fs::create_directories(scratch_ / "tmp");
  fs::create_directories(scratch_ / "config");
  fs::create_directories(scratch_ / "log");
}

void MonitorTest::TearDown() {
  std::error_code ignored;
  fs::remove_all(scratch_, ignored);
}

Environment MonitorTest::baseEnvironment() const {
  // No runtime directory: the per-user directory of --print-env goes to TMPDIR.
  return {{"TMPDIR", (scratch_ / "tmp").string()},
          {"XDG_CONFIG_HOME", (scratch_ / "config").string()},
          {"XDG_RUNTIME_DIR", ""}};
}

pid_t MonitorTest::start(const std::vector<std::string> &args, const Environment &extra,
                         const Child &child) {
  Environment env = baseEnvironment();
  env.insert(env.end(), extra.begin(), extra.end());
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const std::string outPath =
        child.stdoutPath.empty() ? (scratch_ / "stdout").string() : child.stdoutPath;
    const int out = child.stdoutDescriptor >= 0
                        ? child.stdoutDescriptor
                        : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open((scratch_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    if (child.fileSizeLimit) {
      const rlimit limit{*child.fileSizeLimit, *child.fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
      signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
    }
    execMonitor(args, env);
  }
  return pid;
}

Outcome MonitorTest::finish(pid_t pid, const std::function<void()> &whileRunning) {
  int waitStatus = 0;
  if (whileRunning) {
    while (waitpid(pid, &waitStatus, WNOHANG) == 0) whileRunning();
    whileRunning();
  } else {
    waitpid(pid, &waitStatus, 0);
  }
  const std::string err = readFile(scratch_ / "stderr");
  return Outcome{exitStatus(waitStatus), readFile(scratch_ / "stdout"), withoutSkipSummary(err),
                 skippedFrames(err)};
}

Outcome MonitorTest::run(const std::vector<std::string> &args, const Environment &extra,
                         const Child &child) {
  return finish(start(args, extra, child));
}

Outcome MonitorTest::runOnTerminal(const std::vector<std::string> &args) {
  TerminalSession terminal(args, baseEnvironment(), 80, 24);
  const int status = terminal.finish();
  return Outcome{status, terminal.output(), ""};
}

bool MonitorTest::scratchOfMonitorLeft() const { return !fs::is_empty(scratch_ / "tmp"); }

TerminalSession::TerminalSession(const std::vector<std::string> &args, const Environment &env,
                                 int columns, int rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  shell_ = forkpty(&master_, nullptr, nullptr, &size);
  if (shell_ == 0) jobControlShell(args, env);
}

TerminalSession::~TerminalSession() {
  if (shell_ > 0) {
    const pid_t job = tcgetpgrp(master_);
    if (job > 0 && job != shell_) kill(-job, SIGKILL);
    kill(shell_, SIGKILL);
    waitpid(shell_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

bool TerminalSession::readSome(std::chrono::milliseconds timeout) {
  pollfd ready{master_, POLLIN, 0};
  if (poll(&ready, 1, static_cast<int>(timeout.count())) <= 0) return false;
  char buffer[65536];
  const ssize_t n = read(master_, buffer, sizeof(buffer));
  if (n <= 0) return false;  // EIO once every process has closed the terminal
  output_.append(buffer, static_cast<size_t>(n));
  return true;
}

size_t TerminalSession::waitFor(const std::string &text, size_t from,
                                std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const size_t at = output_.find(text, from);
    if (at != std::string::npos) return at;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::string::npos;
    readSome(std::min(left, std::chrono::milliseconds(100)));
  }
}

void TerminalSession::type(const std::string &keys) {
  [[maybe_unused]] const ssize_t n = write(master_, keys.data(), keys.size());
}

void TerminalSession::resize(int columns, int rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  ioctl(master_, TIOCSWINSZ, &size);
}

void TerminalSession::signalMonitor(int signal) {
  const pid_t job = tcgetpgrp(master_);
  if (job > 0 && job != shell_) kill(-job, signal);
}

int TerminalSession::finish() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    pollfd ready{master_, POLLIN, 0};
    if (poll(&ready, 1, 100) > 0) {
      char buffer[65536];
      const ssize_t n = read(master_, buffer, sizeof(buffer));
      if (n <= 0) break;
      output_.append(buffer, static_cast<size_t>(n));
    } else if (std::chrono::steady_clock::now() > deadline) {
      break;
    }
  }
  int waitStatus = 0;
  waitpid(shell_, &waitStatus, 0);
  shell_ = -1;
  return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
}

}  // namespace monitor_test
