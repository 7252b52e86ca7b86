// Recordings into a directory other users can write (/tmp, a shared folder):
// what another user put at the recording's name there (a FIFO, a link to the
// victim's file, a file of every mode bit) is refused before anything is
// written, and nothing reaches that user's file or process.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "monitor_process.h"

namespace {

using namespace monitor_test;
namespace fs = std::filesystem;

const char *const kPrecious = "time,device,x,y,z,qw,qx,qy,qz\n0,3,1,2,3,1,0,0,0\n";
const char *const kHeader = "time,device,x,y,z,qw,qx,qy,qz\n";

// A user beside the one running the tests: `nobody`, taken on only as root.
struct OtherUser {
  uid_t uid = 65534;
  gid_t gid = 65534;
};

OtherUser otherUser() {
  OtherUser user;
  if (const passwd *entry = getpwnam("nobody")) {
    user.uid = entry->pw_uid;
    user.gid = entry->pw_gid;
  }
  return user;
}

// In a child process: becomes `user`, or stays this one when it is null.
bool become(const OtherUser *user) {
  return user == nullptr ||
         (setgroups(0, nullptr) == 0 && setgid(user->gid) == 0 && setuid(user->uid) == 0);
}

// Runs `step` in a child process as `user`: whether it succeeded.
bool runAs(const OtherUser *user, const std::function<bool()> &step) {
  const pid_t pid = fork();
  if (pid == 0) _exit(become(user) && step() ? 0 : 1);
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

std::vector<std::string> entriesOf(const fs::path &directory) {
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool writeFile(const fs::path &path, const std::string &text, mode_t mode) {
  std::ofstream(path) << text;
  return chmod(path.c_str(), mode) == 0 && readFile(path) == text;
}

// A process of the FIFO's owner holding it open for reading, as a reader
// waiting for a writer does; received() tells what reached it.
class FifoReader {
 public:
  FifoReader(const fs::path &fifo, const OtherUser *user) {
    int ready[2], stop[2], result[2];
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(stop, O_CLOEXEC) != 0 ||
        pipe2(result, O_CLOEXEC) != 0) {
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(stop[1]);
      close(result[0]);
      const int in = become(user) ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
      if (in < 0 || write(ready[1], "r", 1) != 1) _exit(1);
      char byte;
      while (read(stop[0], &byte, 1) > 0) {
      }
      char buffer[4096];
      ssize_t n;
      while ((n = read(in, buffer, sizeof buffer)) > 0) {
        if (write(result[1], buffer, static_cast<size_t>(n)) != n) _exit(1);
      }
      _exit(0);
    }
    close(ready[1]);
    close(stop[0]);
    close(result[1]);
    stop_ = stop[1];
    result_ = result[0];
    char byte;
    ready_ = pid_ > 0 && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
  }
  FifoReader(const FifoReader &) = delete;
  FifoReader &operator=(const FifoReader &) = delete;
  ~FifoReader() { received(); }

  bool ready() const { return ready_; }

  // Everything the FIFO held for it; it ends then.
  std::string received() {
    std::string text;
    if (stop_ >= 0) close(stop_);
    stop_ = -1;
    char buffer[4096];
    ssize_t n;
    while (result_ >= 0 && (n = read(result_, buffer, sizeof buffer)) > 0) {
      text.append(buffer, static_cast<size_t>(n));
    }
    if (result_ >= 0) close(result_);
    result_ = -1;
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return text;
  }

 private:
  pid_t pid_ = -1;
  int stop_ = -1;
  int result_ = -1;
  bool ready_ = false;
};

struct HostileTarget {
  const char *name;
  bool needsOtherUser;                                   // the file is another user's: only as root
  mode_t directoryMode;                                  // of the directory recorded into
  std::function<bool(const fs::path &directory)> plant;  // what is there before the run
  std::vector<std::string> output;                       // an option and a name in the directory
  const char *refused;  // the file the refusal names, or null: the run records
  const char *why;      // what the refusal says of it
  std::function<void(const fs::path &directory)> judge;
};

TEST_F(MonitorTest, WhatOthersPutInASharedDirectoryNeverTakesARecording) {
  const bool root = geteuid() == 0;
  const OtherUser other = otherUser();
  // The victim's own file, in a home only the victim enters.
  const fs::path home = scratch_ / "home", thesis = home / "thesis.txt";
  fs::create_directories(home);
  ASSERT_TRUE(writeFile(thesis, "my thesis\n", 0600));
  ASSERT_EQ(chmod(home.c_str(), 0700), 0);
  // The other user reaches the directories below, not the home.
  if (root) {
    ASSERT_EQ(chmod(scratch_.c_str(), 0711), 0);
  }
  const mode_t mask = umask(022);
  umask(mask);
  const fs::perms fromUmask = static_cast<fs::perms>(0666 & ~mask);

  auto asOther = [&](const std::function<bool()> &step) { return runAs(&other, step); };
  auto recorded = [](const fs::path &file) {
    const std::string text = readFile(file);
    EXPECT_EQ(text.rfind(kHeader, 0), 0u) << file;
    // The header and the poses, not the clocks' '#' lines; a slot a loaded
    // machine made the grid skip is a "# skipped ... count=N" line instead.
    size_t rows = 0, skipped = 0;
    for (const std::string &line : lines(text)) {
      rows += line.front() != '#';
      if (line.rfind("# skipped ", 0) == 0) {
        skipped += std::stoul(line.substr(line.rfind("count=") + 6));
      }
    }
    ASSERT_LT(skipped, 2u) << file;
    EXPECT_EQ(rows, 1u + (2 - skipped) * 5) << file;  // two hands, three trackers, two slots
  };
  auto owner = [](const fs::path &file) {
    struct stat status {};
    return lstat(file.c_str(), &status) == 0 ? status.st_uid : static_cast<uid_t>(-1);
  };
  std::string received;  // what a FIFO's reader got
  std::string refusal;   // what the run said

  const HostileTarget cases[] = {
      {"another user's FIFO",
       true,
       01777,
       [&](const fs::path &d) {
         return asOther([&] { return mkfifo((d / "a.csv").c_str(), 0666) == 0; });
       },
       {"--record", "a.json"},
       "a.csv",
       "it is a FIFO",
       [&](const fs::path &) { EXPECT_EQ(received, ""); }},
      {"another user's file of every mode bit",
       true,
       01777,
       [&](const fs::path &d) {
         return asOther([&] { return writeFile(d / "b.csv", "theirs\n", 06777); });
       },
       {"--record", "b.json"},
       "b.csv",
       "it is a file another user owns",
       [&](const fs::path &d) {
         EXPECT_EQ(readFile(d / "b.csv"), "theirs\n");
         EXPECT_EQ(owner(d / "b.csv"), other.uid);
       }},
      {"another user's link to the victim's file",
       true,
       01777,
       [&](const fs::path &d) {
         return asOther([&] { return symlink(thesis.c_str(), (d / "c.csv").c_str()) == 0; });
       },
       {"--csv", "c.csv"},
       "c.csv",
       "it is a symbolic link",
       [&](const fs::path &) {
         EXPECT_EQ(readFile(thesis), "my thesis\n");
         EXPECT_EQ(owner(thesis), 0u);
       }},
      {"the user's own link, in a directory only the group shares",
       false,
       0770,
       [&](const fs::path &d) {
         return writeFile(d / "kept.txt", kPrecious, 0600) &&
                symlink((d / "kept.txt").c_str(), (d / "d.csv").c_str()) == 0;
       },
       {"--csv", "d.csv"},
       "d.csv",
       "it is a symbolic link",
       [&](const fs::path &d) { EXPECT_EQ(readFile(d / "kept.txt"), kPrecious); }},
      {"the user's own link at the scene's name, found after the poses' and events' files",
       false,
       01777,
       [&](const fs::path &d) {
         return writeFile(d / "kept.json", "{}\n", 0600) &&
                symlink((d / "kept.json").c_str(), (d / "i.json").c_str()) == 0;
       },
       {"--record", "i.json"},
       "i.json",
       "it is a symbolic link",
       [&](const fs::path &d) { EXPECT_EQ(readFile(d / "kept.json"), "{}\n"); }},
      {"the user's own link to another user's file there",
       true,
       01777,
       [&](const fs::path &d) {
         const fs::path mine = d / "mine";
         return asOther([&] { return writeFile(d / "j.csv", "theirs\n", 0666); }) &&
                fs::create_directory(mine) && chmod(mine.c_str(), 0700) == 0 &&
                symlink((d / "j.csv").c_str(), (mine / "j.csv").c_str()) == 0;
       },
       {"--csv", "mine/j.csv"},
       "mine/j.csv",
       "it is a file another user owns",
       [&](const fs::path &d) {
         EXPECT_NE(refusal.find(" (" + (d / "j.csv").string() + "): "), std::string::npos)
             << refusal;
         EXPECT_EQ(readFile(d / "j.csv"), "theirs\n");
         EXPECT_EQ(entriesOf(d / "mine"), std::vector<std::string>{"j.csv"});
       }},
      {"the user's own file of every mode bit: recorded, without set-id bits",
       false,
       01777,
       [&](const fs::path &d) { return writeFile(d / "e.csv", kPrecious, 06777); },
       {"--csv", "e.csv"},
       nullptr,
       nullptr,
       [&](const fs::path &d) {
         recorded(d / "e.csv");
         EXPECT_EQ(fs::status(d / "e.csv").permissions(), fs::perms::all);
       }},
      {"a new file: recorded, as the umask says",
       false,
       01777,
       [&](const fs::path &) { return true; },
       {"--record", "f.json"},
       nullptr,
       nullptr,
       [&](const fs::path &d) {
         recorded(d / "f.csv");
         for (const char *file : {"f.json", "f.csv", "f-events.csv"}) {
           EXPECT_EQ(fs::status(d / file).permissions(), fromUmask) << file;
         }
       }},
      {"another user's file in the user's own directory: replaced, as the umask says",
       true,
       0700,
       [&](const fs::path &d) {
         return writeFile(d / "g.csv", "theirs\n", 0666) &&
                chown((d / "g.csv").c_str(), other.uid, other.gid) == 0;
       },
       {"--csv", "g.csv"},
       nullptr,
       nullptr,
       [&](const fs::path &d) {
         recorded(d / "g.csv");
         EXPECT_EQ(fs::status(d / "g.csv").permissions(), fromUmask);
         EXPECT_EQ(owner(d / "g.csv"), geteuid());
       }},
      {"the user's own FIFO in the user's own directory: written as it is",
       false,
       0700,
       [&](const fs::path &d) { return mkfifo((d / "h.csv").c_str(), 0600) == 0; },
       {"--csv", "h.csv"},
       nullptr,
       nullptr,
       [&](const fs::path &d) {
         EXPECT_EQ(received.rfind(kHeader, 0), 0u) << received;
         EXPECT_TRUE(fs::is_fifo(d / "h.csv"));
       }},
  };
  std::string skipped;
  int row = 0;
  for (const HostileTarget &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsOtherUser && !root) {
      skipped += std::string(skipped.empty() ? "" : "; ") + c.name;
      continue;
    }
    const fs::path directory = scratch_ / ("place" + std::to_string(++row));
    fs::create_directory(directory);
    ASSERT_EQ(chmod(directory.c_str(), c.directoryMode), 0);
    ASSERT_TRUE(c.plant(directory)) << "could not put the file in " << directory;
    const std::vector<std::string> before = entriesOf(directory);

    std::unique_ptr<FifoReader> reader;
    const fs::path target = directory / c.output[1];
    std::error_code status;
    const fs::path poses =
        c.output[0] == "--record" ? fs::path(target).replace_extension(".csv") : target;
    if (fs::is_fifo(fs::symlink_status(poses, status))) {
      const bool theirs = owner(poses) != geteuid();
      reader = std::make_unique<FifoReader>(poses, theirs ? &other : nullptr);
      ASSERT_TRUE(reader->ready()) << "the FIFO's reader did not start";
    }
    const Outcome result = run({"--frames", "2", "--rate", "20", c.output[0], target.string()});
    received = reader ? reader->received() : std::string();
    refusal = result.err;
    if (c.refused != nullptr) {
      EXPECT_EQ(result.status, 2) << result.err;
      // One line: the name given (and where a link of the user's led), and why.
      const std::string start =
          "halvex-monitor: will not write " + (directory / c.refused).string();
      const std::string end = std::string(": ") + c.why +
                              " in a directory other users can write; nothing was written "
                              "(name another file)\n";
      EXPECT_EQ(lines(result.err).size(), 1u) << result.err;
      EXPECT_EQ(result.err.rfind(start, 0), 0u) << result.err;
      EXPECT_TRUE(result.err.size() >= end.size() &&
                  result.err.compare(result.err.size() - end.size(), end.size(), end) == 0)
          << result.err;
      EXPECT_EQ(entriesOf(directory), before) << "something was written";
    } else {
      EXPECT_EQ(result.status, 0) << result.err;
    }
    c.judge(directory);
  }
  if (!skipped.empty()) {
    GTEST_SKIP() << "rows that need a second user run only as root, where the test acts as "
                    "nobody too; skipped here: "
                 << skipped;
  }
}

}  // namespace
