// Recordings a user keeps: never destroyed by a run that fails, never written
// into the file being replayed, and a failed write is never a silent success.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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
  const Outcome result = run({"--frames", "3", "--rate", "100", "--csv", csv.string()});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string recorded = readFile(csv);
  expectWholeRows(recorded);
  EXPECT_EQ(recorded.find("0,3,1,2,3,1,0,0,0"), std::string::npos);
  EXPECT_EQ(lines(recorded).size(), 1u + 3 * 5);  // two hands and three trackers, three frames
  EXPECT_EQ(fs::status(csv).permissions() & fs::perms::others_write, fs::perms::none);
  EXPECT_NE(fs::status(csv).permissions() & fs::perms::owner_write, fs::perms::none);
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

TEST_F(MonitorTest, RecordingIntoTheFileTheSceneReplaysIsRefused) {
  fs::create_directories(scratch_ / "sub");
  const fs::path recording = scratch_ / "rec.csv";
  std::ofstream(recording) << kPrecious;
  fs::create_symlink(recording, scratch_ / "link.csv");
  const fs::path scene = scratch_ / "replay.json";
  std::ofstream(scene) << R"({"devices": [{"index": 3, "class": "controller", "role": "left_hand",
      "motion": {"type": "keyframes", "file": "rec.csv", "device": 3}}]})";
  const std::string sameFile[] = {recording.string(),
                                  (scratch_ / "sub" / ".." / "rec.csv").string(),
                                  (scratch_ / "link.csv").string()};
  for (const std::string &target : sameFile) {
    SCOPED_TRACE(target);
    const Outcome result = run({"--scene", scene.string(), "--frames", "2", "--csv", target});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("will not record into " + target + ": the scene " + scene.string() +
                              " replays it"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(readFile(recording), kPrecious);
  }
  {  // --record rec.json would write rec.csv
    const Outcome result = run(
        {"--scene", scene.string(), "--frames", "2", "--record", (scratch_ / "rec.json").string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("will not record into " + recording.string()), std::string::npos)
        << result.err;
    EXPECT_EQ(readFile(recording), kPrecious);
    EXPECT_FALSE(fs::exists(scratch_ / "rec.json"));
  }
  // Another file is fine, and the scene replays.
  const Outcome other =
      run({"--scene", scene.string(), "--frames", "2", "--csv", (scratch_ / "again.csv").string()});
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
  while (seen.find("frame 3 ") == std::string::npos) {  // as `| head` reads a few lines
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

TEST_F(MonitorTest, AStopEndsTheRunEvenWhileAReaderTakesNothing) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  const fs::path csv = scratch_ / "session.csv";
  Child child;
  child.stdoutDescriptor = ends[1];
  const pid_t pid = start({"--rate", "1000", "--device", "0", "--csv", csv.string()}, {}, child);
  close(ends[1]);
  // Nobody reads: the pipe fills, and the monitor waits in a write.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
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
