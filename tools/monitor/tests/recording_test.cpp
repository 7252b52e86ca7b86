// Recordings a user keeps: never destroyed by a run that fails, never written
// into the file being replayed, and a failed write is never a silent success.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "monitor_process.h"

namespace {

using namespace monitor_test;
namespace fs = std::filesystem;

const char *const kPrecious = "time,device,x,y,z,qw,qx,qy,qz\n0,3,1,2,3,1,0,0,0\n";

std::vector<std::string> entriesOf(const fs::path &directory) {
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// Whether every line is the header, a comment or a whole row of nine fields.
void expectWholeRows(const std::string &text) {
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n') << "the last row is cut";
  const std::vector<std::string> rows = lines(text);
  EXPECT_EQ(rows.at(0), "time,device,x,y,z,qw,qx,qy,qz");
  for (size_t i = 1; i < rows.size(); ++i) {
    if (rows[i][0] == '#') continue;
    size_t commas = 0;
    for (char c : rows[i]) commas += c == ',' ? 1 : 0;
    EXPECT_EQ(commas, 8u) << rows[i];
  }
}

struct EarlyFailure {
  const char *what;
  std::vector<std::string> args;
  Environment env;
  int status;
};

TEST_F(MonitorTest, AnExistingRecordingOutlivesARunThatFailsBeforeItsFirstFrame) {
  const fs::path directory = scratch_ / "recordings";
  fs::create_directories(directory);
  const fs::path csv = directory / "session.csv";
  const EarlyFailure failures[] = {
      {"libHalvex missing", {"--library", (scratch_ / "none.so").string()}, {}, 3},
      {"connection refused", {"--library", WILD_STUB_PATH}, {{"HALVEX_STUB_INIT_ERROR", "108"}}, 4},
      {"scene unreadable", {"--scene", (scratch_ / "none.json").string()}, {}, 6},
      {"scene refused", {}, {{"HALVEX_SIM_SCENE", (scratch_ / "none.json").string()}}, 4},
  };
  for (const EarlyFailure &failure : failures) {
    SCOPED_TRACE(failure.what);
    std::ofstream(csv) << kPrecious;
    std::vector<std::string> args = failure.args;
    args.insert(args.end(), {"--frames", "3", "--csv", csv.string()});
    const Outcome result = run(args, failure.env);
    EXPECT_EQ(result.status, failure.status) << result.err;
    EXPECT_EQ(readFile(csv), kPrecious);
    EXPECT_EQ(entriesOf(directory), std::vector<std::string>{"session.csv"});
  }
}

TEST_F(MonitorTest, ARecordingReplacesTheOldOneWhole) {
  const fs::path csv = scratch_ / "session.csv";
  std::ofstream(csv) << kPrecious;
  const Outcome result = run({"--frames", "3", "--rate", "20", "--csv", csv.string()});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string recorded = readFile(csv);
  expectWholeRows(recorded);
  EXPECT_EQ(recorded.find("0,3,1,2,3,1,0,0,0"), std::string::npos);
  // The clocks at start and end; two hands and three trackers for each of the
  // three slots the grid took (a loaded machine may make it skip one: a note).
  size_t clocks = 0, rows = 0;
  for (const std::string &line : lines(recorded)) {
    if (line.rfind("# skipped ", 0) == 0) continue;
    (line.front() == '#' ? clocks : rows) += 1;
  }
  EXPECT_EQ(clocks, 2u);
  EXPECT_EQ(rows, 1u + (3 - result.skipped) * 5);
  EXPECT_EQ(fs::status(csv).permissions() & fs::perms::others_write, fs::perms::none);
  EXPECT_NE(fs::status(csv).permissions() & fs::perms::owner_write, fs::perms::none);
}

// New files get what the umask leaves of 0666, as any new file would.
TEST_F(MonitorTest, NewRecordingsTakeTheirPermissionsFromTheUmask) {
  const fs::path scene = scratch_ / "session.json", csv = scratch_ / "poses.csv";
  const mode_t before = umask(027);  // the monitor inherits it
  const Outcome result =
      run({"--frames", "2", "--rate", "100", "--csv", csv.string(), "--record", scene.string()});
  umask(before);
  ASSERT_EQ(result.status, 0) << result.err;
  const fs::perms kept = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  for (const fs::path &file :
       {csv, scene, scratch_ / "session.csv", scratch_ / "session-events.csv"}) {
    EXPECT_EQ(fs::status(file).permissions(), kept) << file;
  }
}

TEST_F(MonitorTest, ARecordingThroughALinkOrIntoADeviceGoesWhereItPoints) {
  const fs::path real = scratch_ / "real.csv", link = scratch_ / "link.csv";
  std::ofstream(real) << kPrecious;
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(real, link);
  Outcome result = run({"--frames", "2", "--rate", "100", "--csv", link.string()});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(fs::is_symlink(link));
  expectWholeRows(readFile(real));
  EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  // A device is written, never replaced by a regular file.
  result = run({"--frames", "2", "--rate", "100", "--csv", "/dev/null"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  result = run({"--frames", "2", "--rate", "100", "--csv", "/dev/full"});
  EXPECT_EQ(result.status, 1);  // the header fails already
  EXPECT_NE(result.err.find("cannot write /dev/full: No space left on device"), std::string::npos)
      << result.err;
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// An output that is the scene, a file the scene replays or another output of
// the run, by any name, is refused before anything is written.
TEST_F(MonitorTest, AnOutputThatIsAnInputOrAnotherOutputIsRefused) {
  fs::create_directories(scratch_ / "sub");
  const fs::path recording = scratch_ / "rec.csv", presses = scratch_ / "presses.csv";
  const fs::path scene = scratch_ / "replay.json";
  std::ofstream(recording) << kPrecious;
  const std::string pressed = "time,device,type,button,x,y,z\n0.5,3,button_press,trigger,0,1,0\n";
  std::ofstream(presses) << pressed;
  fs::create_symlink(recording, scratch_ / "link.csv");
  fs::create_hard_link(recording, scratch_ / "hard.csv");
  const std::string sceneText =
      R"({"devices": [{"index": 3, "class": "controller", "role": "left_hand",
      "motion": {"type": "keyframes", "file": "rec.csv", "device": 3}}],
      "event_file": "presses.csv"})";
  std::ofstream(scene) << sceneText;
  fs::create_symlink(scene, scratch_ / "scene-link.json");
  const std::string s = scene.string(), dir = scratch_.string();
  const struct {
    const char *name;
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {"the replayed CSV",
       {"--csv", recording.string()},
       "will not write " + recording.string() + " (--csv): it is a file the scene " + s +
           " replays"},
      {"the replayed CSV by ..",
       {"--csv", dir + "/sub/../rec.csv"},
       "will not write " + dir + "/sub/../rec.csv (--csv): it is a file the scene " + s +
           " replays (" + recording.string() + ")"},
      {"the replayed CSV by a link", {"--csv", dir + "/link.csv"}, "it is a file the scene"},
      {"the replayed CSV by a hard link", {"--csv", dir + "/hard.csv"}, "it is a file the scene"},
      {"the replayed events", {"--csv", presses.string()}, "it is a file the scene"},
      {"the scene as --csv",
       {"--csv", s},
       "will not write " + s + " (--csv): it is the scene being replayed"},
      {"the scene as --record",
       {"--record", s},
       "will not write " + s + " (--record's scene): it is the scene being replayed"},
      {"the scene by a link",
       {"--record", dir + "/scene-link.json"},
       "it is the scene being replayed"},
      {"the scene by ./", {"--record", dir + "/./replay.json"}, "it is the scene being replayed"},
      {"--record's poses the replayed CSV",
       {"--record", dir + "/rec.json"},
       "will not write " + recording.string() + " (--record's poses): it is a file the scene"},
      {"--record and --csv alike",
       {"--record", dir + "/a.json", "--csv", dir + "/./a.json"},
       "will not write " + dir + "/a.json (--record's scene): it is also --csv (" + dir +
           "/./a.json)"},
      {"--csv the CSV of --record by ..",
       {"--record", dir + "/a.json", "--csv", dir + "/sub/../a.csv"},
       "will not write " + dir + "/a.csv (--record's poses): it is also --csv"},
      {"--csv the events of --record",
       {"--record", dir + "/a.json", "--csv", dir + "/a-events.csv"},
       "will not write " + dir + "/a-events.csv (--record's events): it is also --csv"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--scene", s, "--frames", "2"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome result = run(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("nothing was written"), std::string::npos) << result.err;
    EXPECT_EQ(readFile(recording), kPrecious);
    EXPECT_EQ(readFile(presses), pressed);
    EXPECT_EQ(readFile(scene), sceneText);
    EXPECT_FALSE(fs::exists(scratch_ / "a.json") || fs::exists(scratch_ / "a.csv") ||
                 fs::exists(scratch_ / "a-events.csv") || fs::exists(scratch_ / "rec.json"));
  }
  // The scene through the environment counts too.
  const Outcome inherited =
      run({"--frames", "2", "--csv", recording.string()}, {{"HALVEX_SIM_SCENE", s}});
  EXPECT_EQ(inherited.status, 2) << inherited.err;
  EXPECT_EQ(readFile(recording), kPrecious);
  // Other files are fine, and the scene replays.
  const Outcome other = run({"--scene", s, "--frames", "2", "--csv", dir + "/other.csv", "--record",
                             dir + "/again.json"});
  EXPECT_EQ(other.status, 0) << other.err;
}

TEST_F(MonitorTest, AFailedRecordingWriteEndsTheRunAndKeepsTheWholeFrames) {
  const fs::path csv = scratch_ / "session.csv";
  Child child;
  child.stdoutPath = "/dev/null";
  child.fileSizeLimit = 4096;  // fills up after a few frames
  const Outcome result = run({"--rate", "1000", "--device", "0", "--csv", csv.string()}, {}, child);
  EXPECT_EQ(result.status, 5);
  EXPECT_NE(result.err.find("halvex-monitor: cannot write " + csv.string() + ": File too large"),
            std::string::npos)
      << result.err;
  const std::string recorded = readFile(csv);
  expectWholeRows(recorded);
  EXPECT_GT(lines(recorded).size(), 6u);  // at least one frame
  EXPECT_LE(recorded.size(), 4096u);
  EXPECT_EQ(entriesOf(scratch_).size(), 5u)
      << "a temporary file left";  // tmp config log stderr csv
  EXPECT_FALSE(scratchOfMonitorLeft());
}

// A small file system of its own for the test's process and the monitors it
// starts: a tmpfs of `bytes` at `place`, in a mount namespace of the test's
// own (root only). False where that cannot be had.
bool mountSmallDisk(const fs::path &place, size_t bytes) {
  if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0) return false;
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  fs::create_directories(place);
  const std::string options = "size=" + std::to_string(bytes);
  return mount("halvex-test", place.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

// A recording that fills its disk, or reaches the largest file its file
// system takes, ends the run with its whole frames and its scene, which
// replays; the disk's few minutes of room are named as the run starts.
TEST_F(MonitorTest, ARecordingThatFillsItsDiskKeepsItsFramesAndItsScene) {
  struct Row {
    const char *what;
    bool smallDisk;
    const char *reason;
  };
  const Row rows[] = {
      {"a file too large for its file system", false, "File too large"},
      {"a full disk", true, "No space left on device"},
  };
  bool leftOut = false;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    fs::path directory = scratch_ / "recordings";
    Child child;
    child.stdoutPath = "/dev/null";
    if (row.smallDisk) {
      if (!mountSmallDisk(directory, 256 << 10)) {
        leftOut = true;
        continue;
      }
    } else {
      fs::create_directories(directory);
      child.fileSizeLimit = 96 << 10;
    }
    const fs::path scene = directory / "session.json";
    const Outcome result =
        run({"--rate", "1000", "--device", "0", "--record", scene.string()}, {}, child);
    EXPECT_EQ(result.status, 5) << result.err;
    const fs::path csv = directory / "session.csv";
    EXPECT_NE(result.err.find("cannot write " + csv.string() + ": " + row.reason),
              std::string::npos)
        << result.err;
    if (row.smallDisk) {
      EXPECT_NE(result.err.find("halvex-monitor: warning: " + csv.string() +
                                ": the disk has 0 MiB "
                                "free, about 0 minutes of recording at 1000 Hz ("),
                std::string::npos)
          << result.err;
    }
    expectWholeRows(readFile(csv));
    ASSERT_TRUE(fs::exists(scene)) << result.err;
    const Outcome replayed = run({"--scene", scene.string(), "--plain", "--frames", "1"});
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_NE(replayed.out.find("left=3 right=4"), std::string::npos) << replayed.out;
    EXPECT_EQ(entriesOf(directory).size(), 3u) << "a temporary file left";
    if (row.smallDisk) umount2(directory.c_str(), MNT_DETACH);
    fs::remove_all(directory);
  }
  if (leftOut) {
    GTEST_SKIP() << "no tmpfs of its own for the test (root and mount namespaces): the full "
                    "disk row was left out";
  }
}

// One exit status for a failed write to standard output, whatever the mode.
TEST_F(MonitorTest, StandardOutputThatTakesNothingMoreEndsTheRun) {
  Child full;
  full.stdoutPath = "/dev/full";
  const std::vector<std::string> modes[] = {
      {"--rate", "100"}, {"--rate", "100", "--json"},
      {"--list"},        {"--list", "--json"},
      {"--help"},        {"-h"},
      {"--print-env"},
  };
  for (const std::vector<std::string> &args : modes) {
    SCOPED_TRACE(args.front() + (args.size() > 2 ? " " + args.back() : ""));
    const Outcome result = run(args, {}, full);
    EXPECT_EQ(result.status, 5);
    EXPECT_NE(result.err.find("standard output: No space left on device"), std::string::npos)
        << result.err;
    // --print-env's one directory per user stays for the next call; nothing else.
    if (args.front() == "--print-env") {
      const fs::path kept = scratch_ / "tmp" / ("halvex-env-" + std::to_string(geteuid()));
      EXPECT_TRUE(fs::is_directory(kept));
      fs::remove_all(kept);
    }
    EXPECT_FALSE(scratchOfMonitorLeft());
  }
}

TEST_F(MonitorTest, AReaderThatGoesAwayEndsTheRunQuietly) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);  // the monitor holds the writing end only
  const fs::path csv = scratch_ / "session.csv";
  Child child;
  child.stdoutDescriptor = ends[1];
  const pid_t pid = start({"--rate", "100", "--csv", csv.string()}, {}, child);
  close(ends[1]);
  std::string seen;
  char buffer[4096];
  // As `| head` reads a few lines: three frames, whichever slots the grid took.
  const auto frames = [&] {
    size_t count = 0;
    for (size_t at = seen.find("\nframe "); at != std::string::npos;
         at = seen.find("\nframe ", at + 1)) {
      ++count;
    }
    return count;
  };
  while (frames() < 3) {
    const ssize_t n = read(ends[0], buffer, sizeof(buffer));
    if (n <= 0) break;
    seen.append(buffer, static_cast<size_t>(n));
  }
  close(ends[0]);
  const Outcome result = finish(pid);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  expectWholeRows(readFile(csv));
  EXPECT_FALSE(scratchOfMonitorLeft());
}

// Gone before the connect line: no frame is run, and the recording of none
// leaves no file.
TEST_F(MonitorTest, AReaderGoneBeforeTheConnectLineEndsTheRunQuietly) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  close(ends[0]);
  const fs::path csv = scratch_ / "session.csv";
  Child child;
  child.stdoutDescriptor = ends[1];
  const pid_t pid = start({"--rate", "100", "--csv", csv.string()}, {}, child);
  close(ends[1]);
  const Outcome result = finish(pid);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_FALSE(fs::exists(csv));
  EXPECT_FALSE(scratchOfMonitorLeft());
}

// Whether `pid` waits in a write to its standard output or in a poll for room
// in it: true, false, or nothing where the system does not tell
// (/proc/PID/syscall unreadable).
std::optional<bool> waitsForStdout(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  std::string descriptor;
  if (!(in >> number >> descriptor)) return std::nullopt;
  return (number == SYS_write && descriptor == "0x1") || number == SYS_poll || number == SYS_ppoll;
}

// Waits (at most a minute) until the pipe `writeEnd` leads into has no room
// left and, where the system tells, `pid` waits for room in it.
bool waitForAFullPipe(int writeEnd, pid_t pid) {
  for (int i = 0; i < 6000; ++i) {
    pollfd room{writeEnd, POLLOUT, 0};
    if (poll(&room, 1, 0) == 0 && waitsForStdout(pid).value_or(true)) return true;
    siginfo_t ended{};
    if (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 ||
        ended.si_pid != 0) {
      return false;  // gone, and left for the caller to collect
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST_F(MonitorTest, AStopEndsTheRunEvenWhileAReaderTakesNothing) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  const fs::path csv = scratch_ / "session.csv";
  Child child;
  child.stdoutDescriptor = ends[1];
  const pid_t pid = start({"--rate", "1000", "--device", "0", "--csv", csv.string()}, {}, child);
  // Nobody reads: the pipe fills, and the monitor waits in a write. The
  // writing end kept here only tells when the pipe is full.
  const bool full = waitForAFullPipe(ends[1], pid);
  close(ends[1]);
  EXPECT_TRUE(full) << "the monitor never waited for room in a full pipe";
  kill(pid, SIGTERM);
  int waitStatus = 0;
  pid_t ended = 0;
  for (int i = 0; i < 1000 && ended == 0; ++i) {
    ended = waitpid(pid, &waitStatus, WNOHANG);
    if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  close(ends[0]);
  if (ended == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &waitStatus, 0);
    FAIL() << "SIGTERM did not end a monitor waiting to write";
  }
  EXPECT_EQ(exitStatus(waitStatus), 0) << readFile(scratch_ / "stderr");
  expectWholeRows(readFile(csv));
  EXPECT_FALSE(scratchOfMonitorLeft());
}

}  // namespace

namespace {

// The temporary files beside `target`'s name in `directory` that hold something.
std::vector<fs::path> temporariesOf(const fs::path &directory, const std::string &target) {
  std::vector<fs::path> found;
  for (const auto &entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("." + target + ".tmp-", 0) == 0) found.push_back(entry.path());
  }
  return found;
}

// Waits (at most a minute) until `count` recordings' poses have reached disk.
bool waitForPoses(const fs::path &directory, size_t count) {
  for (int i = 0; i < 6000; ++i) {
    size_t recording = 0;
    for (const fs::path &file : temporariesOf(directory, "session.csv")) {
      std::error_code status;
      if (fs::file_size(file, status) > 200) ++recording;
    }
    if (recording >= count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

size_t countOf(const std::string &text, const std::string &part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST_F(MonitorTest, TheNextRecordingWarnsOfWhatAKilledOneLeftAndKeepsIt) {
  const fs::path scene = scratch_ / "session.json";
  Child quiet;
  quiet.stdoutPath = "/dev/null";
  const pid_t killed =
      start({"--rate", "100", "--device", "0", "--record", scene.string()}, {}, quiet);
  ASSERT_TRUE(waitForPoses(scratch_, 1));
  kill(killed, SIGKILL);
  EXPECT_EQ(finish(killed).status, 128 + SIGKILL);
  const std::vector<fs::path> left = temporariesOf(scratch_, "session.csv");
  ASSERT_EQ(left.size(), 1u);
  const std::string poses = readFile(left[0]);

  // A run still recording into the same name is not warned of: it holds its files.
  const pid_t running =
      start({"--rate", "100", "--device", "0", "--record", scene.string()}, {}, quiet);
  ASSERT_TRUE(waitForPoses(scratch_, 2));
  const Outcome next = run({"--frames", "2", "--device", "0", "--record", scene.string()});
  kill(running, SIGTERM);
  EXPECT_EQ(finish(running).status, 0);
  ASSERT_EQ(next.status, 0) << next.err;
  EXPECT_NE(next.err.find("halvex-monitor: warning: " + left[0].string() +
                          " holds what a recording into " + (scratch_ / "session.csv").string() +
                          " took before it did not end (whole frames up to its last line "
                          "break); rename it to keep it, or remove it: it is left as it is\n"),
            std::string::npos)
      << next.err;
  EXPECT_NE(next.err.find(" is an empty file a recording into " + scene.string()),
            std::string::npos)
      << next.err;
  // The killed run's scene, poses and events; none of the running one's.
  EXPECT_EQ(countOf(next.err, "warning:"), 3u) << next.err;
  EXPECT_EQ(readFile(left[0]), poses);  // nothing deleted
  EXPECT_TRUE(fs::exists(scratch_ / "session.json"));
}

}  // namespace
