// The frame grid and the clocks a recording names: frame N is taken N - 1
// periods after the start, never early and never more than a period late;
// a frame that would be is skipped, noted in the recording and counted at the
// end; and every recording says which UTC time and which monotonic reading
// its start and its end had.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "monitor_process.h"

namespace {

using namespace monitor_test;
using json = nlohmann::json;
namespace fs = std::filesystem;

// "key=value" out of a '#' line's words; empty when the key is not there.
std::string field(const std::string &line, const std::string &key) {
  const std::string marker = " " + key + "=";
  const size_t at = line.find(marker);
  if (at == std::string::npos) return "";
  const size_t from = at + marker.size();
  return line.substr(from, line.find(' ', from) - from);
}

uint64_t whole(const std::string &text) {
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << text;
  return value;
}

double seconds(const std::string &text) {
  size_t used = 0;
  const double value = std::stod(text, &used);
  EXPECT_EQ(used, text.size()) << text;
  return value;
}

// Seconds since 1970 of "2027-01-04T15:34:31.123456Z", the one form written.
std::optional<double> utcSeconds(const std::string &text) {
  if (text.size() != 27 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != '.' || text[26] != 'Z') {
    return std::nullopt;
  }
  std::tm parts{};
  parts.tm_year = std::stoi(text.substr(0, 4)) - 1900;
  parts.tm_mon = std::stoi(text.substr(5, 2)) - 1;
  parts.tm_mday = std::stoi(text.substr(8, 2));
  parts.tm_hour = std::stoi(text.substr(11, 2));
  parts.tm_min = std::stoi(text.substr(14, 2));
  parts.tm_sec = std::stoi(text.substr(17, 2));
  return static_cast<double>(timegm(&parts)) + std::stoi(text.substr(20, 6)) / 1e6;
}

double monotonicNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double utcNow() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

struct Anchor {
  double utc, reading, time;
};

// A "start ..." or "end ..." anchor, checked against this machine's clocks
// now (the run has just ended: both lie a few seconds back at most).
Anchor expectAnchor(const std::string &text, const std::string &which) {
  EXPECT_EQ(text.rfind(which + " utc=", 0), 0u) << text;
  EXPECT_EQ(field(text, "clock"), "CLOCK_MONOTONIC") << text;
  const std::optional<double> utc = utcSeconds(field(text, "utc"));
  EXPECT_TRUE(utc) << text;
  const Anchor anchor{utc.value_or(0.0), seconds(field(text, "reading")),
                      seconds(field(text, "time"))};
  EXPECT_NEAR(anchor.utc, utcNow(), 60.0) << text;
  EXPECT_NEAR(anchor.reading, monotonicNow(), 60.0) << text;
  EXPECT_LE(anchor.reading, monotonicNow()) << text;
  return anchor;
}

// The start and end anchors of one run agree with each other: the end's time
// is its reading since the start's, and the two clocks moved alike.
void expectAnchorsAgree(const Anchor &start, const Anchor &end) {
  EXPECT_EQ(start.time, 0.0);
  EXPECT_NEAR(end.time, end.reading - start.reading, 2e-6);
  EXPECT_GE(end.reading, start.reading);
  EXPECT_NEAR(end.utc - start.utc, end.reading - start.reading, 5.0);
}

struct Skip {
  uint64_t first, last;
};

// A keyframe CSV as written: the start anchor right below the header, the
// end anchor last, skip notes, rows and perhaps other notes between. Each row's time, once per
// frame.
struct KeyframeFile {
  Anchor start{}, end{};
  std::vector<Skip> skips;
  std::vector<double> frameTimes;
};

KeyframeFile readKeyframes(const fs::path &csv) {
  const std::vector<std::string> all = lines(readFile(csv));
  KeyframeFile file;
  EXPECT_GE(all.size(), 3u);
  if (all.size() < 3) return file;
  EXPECT_EQ(all[0], "time,device,x,y,z,qw,qx,qy,qz");
  EXPECT_EQ(all[1].rfind("# start ", 0), 0u) << all[1];
  file.start = expectAnchor(all[1].substr(2), "start");
  EXPECT_EQ(all.back().rfind("# end ", 0), 0u) << all.back();
  file.end = expectAnchor(all.back().substr(2), "end");
  for (size_t i = 2; i + 1 < all.size(); ++i) {
    const std::string &line = all[i];
    if (line.rfind("# skipped ", 0) == 0) {
      const Skip skip{whole(field(line, "first")), whole(field(line, "last"))};
      EXPECT_LE(skip.first, skip.last) << line;
      EXPECT_EQ(whole(field(line, "count")), skip.last - skip.first + 1) << line;
      file.skips.push_back(skip);
      continue;
    }
    if (line.front() == '#') continue;  // a note of another kind
    const double time = seconds(line.substr(0, line.find(',')));
    if (file.frameTimes.empty() || file.frameTimes.back() != time) file.frameTimes.push_back(time);
  }
  return file;
}

// The frame numbers a run of `slots` took, given the ranges it skipped:
// ascending, disjoint, within the run.
std::vector<uint64_t> takenNumbers(const std::vector<Skip> &skips, uint64_t slots) {
  std::vector<uint64_t> taken;
  uint64_t next = 1;
  for (const Skip &skip : skips) {
    EXPECT_GE(skip.first, next) << "skips out of order or overlapping";
    EXPECT_LE(skip.last, slots);
    for (; next < skip.first; ++next) taken.push_back(next);
    next = skip.last + 1;
  }
  for (; next <= slots; ++next) taken.push_back(next);
  return taken;
}

// Threads that keep one CPU busy until destroyed.
class BusyThreads {
 public:
  BusyThreads(int count, int cpu) {
    for (int i = 0; i < count; ++i) {
      threads_.emplace_back([this] {
        while (!stop_.load(std::memory_order_relaxed)) {
        }
      });
      cpu_set_t set;
      CPU_ZERO(&set);
      CPU_SET(cpu, &set);
      pthread_setaffinity_np(threads_.back().native_handle(), sizeof set, &set);
    }
  }
  ~BusyThreads() {
    stop_ = true;
    for (std::thread &thread : threads_) thread.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

int firstAllowedCpu() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) return cpu;
  }
  return 0;
}

// Once the monitor shows its first frame, its run loop (the main thread) is
// moved onto one CPU that two threads keep busy, at the lowest priority
// there is (SCHED_IDLE): it falls behind, and the grid skips what it must.
TEST_F(MonitorTest, AFrameGridHoldsUnderLoadAndCountsWhatItSkips) {
  constexpr uint64_t kSlots = 1500;
  constexpr double kPeriod = 0.001;
  const fs::path scene = scratch_ / "loaded.json";
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  Child child;
  child.stdoutDescriptor = ends[1];
  const pid_t pid = start({"--rate", "1000", "--frames", std::to_string(kSlots), "--json",
                           "--device", "0", "--record", scene.string()},
                          {}, child);
  close(ends[1]);
  std::string out;
  char buffer[65536];
  std::optional<BusyThreads> load;
  for (;;) {
    const ssize_t n = read(ends[0], buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
    if (!load && out.find('\n') != std::string::npos) {
      const int cpu = firstAllowedCpu();
      load.emplace(2, cpu);
      cpu_set_t set;
      CPU_ZERO(&set);
      CPU_SET(cpu, &set);
      EXPECT_EQ(sched_setaffinity(pid, sizeof set, &set), 0);
      const sched_param lowest{};
      EXPECT_EQ(sched_setscheduler(pid, SCHED_IDLE, &lowest), 0);
    }
  }
  close(ends[0]);
  load.reset();
  const Outcome result = finish(pid);
  ASSERT_EQ(result.status, 0) << result.err;

  const KeyframeFile keyframes = readKeyframes(fs::path(scene).replace_extension(".csv"));
  expectAnchorsAgree(keyframes.start, keyframes.end);
  uint64_t skipped = 0;
  for (const Skip &skip : keyframes.skips) skipped += skip.last - skip.first + 1;
  EXPECT_GT(skipped, 0u) << "the load made no frame late";
  const std::vector<uint64_t> taken = takenNumbers(keyframes.skips, kSlots);
  ASSERT_EQ(keyframes.frameTimes.size(), taken.size());
  EXPECT_EQ(taken.size() + skipped, kSlots);
  // The summary, the run's last line, counts the same.
  const std::string err = readFile(scratch_ / "stderr");
  EXPECT_EQ(withoutSkipSummary(err), "") << err;
  EXPECT_NE(
      err.find("skipped " + std::to_string(skipped) + " of " + std::to_string(kSlots) + " frames"),
      std::string::npos)
      << err;

  // The JSON lines: one object each, the frames taken by their grid numbers,
  // each in its slot: never before it, never a period or more after it.
  const std::vector<std::string> jsonLines = lines(out);
  ASSERT_EQ(jsonLines.size(), taken.size());
  for (size_t i = 0; i < jsonLines.size(); ++i) {
    const json frame = json::parse(jsonLines[i]);
    ASSERT_TRUE(frame.is_object());
    ASSERT_EQ(frame.at("frame").get<uint64_t>(), taken[i]) << jsonLines[i].substr(0, 60);
    EXPECT_EQ(frame.contains("start"), i == 0);
    const double slot = static_cast<double>(taken[i] - 1) * kPeriod;
    const double time = frame.at("time").get<double>();
    EXPECT_GE(time, slot - 1e-7) << "frame " << taken[i] << " taken early";
    EXPECT_LE(time, slot + kPeriod + 1e-7) << "frame " << taken[i] << " taken late";
    EXPECT_NEAR(time, keyframes.frameTimes[i], 1e-6) << "frame " << taken[i];
  }
  // The last frame is on the grid's time for it, however much was skipped.
  EXPECT_NEAR(keyframes.frameTimes.back(), static_cast<double>(taken.back() - 1) * kPeriod,
              kPeriod);

  // What the simulated runtime reads back, '#' lines and all.
  const Outcome replayed = run({"--scene", scene.string(), "--frames", "2", "--plain"});
  EXPECT_EQ(replayed.status, 0) << replayed.err;
  EXPECT_EQ(replayed.err, "");
}

// Every recording names its clocks at the start and at the end: both CSV
// files below their header and as their last line, the scene in its
// description; --json on its first line.
TEST_F(MonitorTest, RecordingsNameTheirClocksAtStartAndEnd) {
  const fs::path scene = scratch_ / "anchored.json";
  const fs::path alone = scratch_ / "alone.csv";
  const Outcome result = run({"--rate", "100", "--frames", "20", "--json", "--record",
                              scene.string(), "--csv", alone.string()});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");

  const KeyframeFile keyframes = readKeyframes(fs::path(scene).replace_extension(".csv"));
  expectAnchorsAgree(keyframes.start, keyframes.end);
  EXPECT_GE(keyframes.end.time, keyframes.frameTimes.back());

  const std::vector<std::string> events = lines(readFile(scratch_ / "anchored-events.csv"));
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[0], "time,device,type,button,x,y,z");
  const std::vector<std::string> csv = lines(readFile(fs::path(scene).replace_extension(".csv")));
  EXPECT_EQ(events[1], csv[1]);
  // --csv alone, beside it, names the same clocks.
  const std::vector<std::string> csvAlone = lines(readFile(alone));
  ASSERT_GE(csvAlone.size(), 3u);
  EXPECT_EQ(csvAlone[1], csv[1]);
  EXPECT_EQ(csvAlone.back(), csv.back());
  EXPECT_EQ(events.back().rfind("# end ", 0), 0u);
  expectAnchorsAgree(expectAnchor(events[1].substr(2), "start"),
                     expectAnchor(events.back().substr(2), "end"));

  const std::string description = json::parse(readFile(scene)).at("description");
  const size_t startAt = description.find("start utc="), endAt = description.find("end utc=");
  ASSERT_NE(startAt, std::string::npos) << description;
  ASSERT_NE(endAt, std::string::npos) << description;
  const Anchor start =
      expectAnchor(description.substr(startAt, description.find(';', startAt) - startAt), "start");
  const Anchor end =
      expectAnchor(description.substr(endAt, description.find(';', endAt) - endAt), "end");
  EXPECT_EQ(start.reading, keyframes.start.reading);
  EXPECT_EQ(end.reading, keyframes.end.reading);

  const std::vector<std::string> jsonLines = lines(result.out);
  ASSERT_FALSE(jsonLines.empty());
  const json first = json::parse(jsonLines.front());
  const json &anchor = first.at("start");
  EXPECT_EQ(anchor.at("clock"), "CLOCK_MONOTONIC");
  EXPECT_NEAR(anchor.at("reading").get<double>(), keyframes.start.reading, 1e-6);
  EXPECT_EQ(utcSeconds(anchor.at("utc")), keyframes.start.utc);
  for (size_t i = 1; i < jsonLines.size(); ++i) {
    EXPECT_FALSE(json::parse(jsonLines[i]).contains("start")) << i;
  }
}

// --realtime where real-time priority is not allowed (no rtprio limit, no
// CAP_SYS_NICE) is refused in one line saying what would allow it, before a
// frame is taken; where it is allowed, the run goes on as without it.
TEST_F(MonitorTest, RealtimePriorityRunsOrIsRefusedInOneLine) {
  const fs::path csv = scratch_ / "realtime.csv";
  const std::vector<std::string> args{"--realtime", "--frames", "3",     "--rate",
                                      "100",        "--plain",  "--csv", csv.string()};
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const rlimit none{0, 0};
    setrlimit(RLIMIT_RTPRIO, &none);
    prctl(PR_CAPBSET_DROP, CAP_SYS_NICE, 0, 0, 0);  // root keeps it otherwise
    const int out = open((scratch_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open((scratch_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    execMonitor(args, baseEnvironment());
  }
  const Outcome refused = finish(pid);
  EXPECT_EQ(refused.status, 1) << refused.err;
  EXPECT_EQ(refused.err,
            "halvex-monitor: --realtime: cannot run at real-time priority (SCHED_FIFO): Operation "
            "not permitted; an rtprio limit of 1 or more (/etc/security/limits.conf) or "
            "CAP_SYS_NICE allows it\n");
  EXPECT_FALSE(fs::exists(csv));

  const Outcome allowed = run(args);
  if (allowed.status == 1) {  // not allowed here either
    EXPECT_EQ(allowed.err, refused.err);
  } else {
    EXPECT_EQ(allowed.status, 0) << allowed.err;
    // Three slots: frames taken, unless a loaded machine made the grid skip some.
    size_t frames = 0;
    for (const std::string &line : lines(allowed.out)) frames += line.rfind("frame ", 0) == 0;
    EXPECT_GT(frames, 0u) << allowed.out;
    EXPECT_EQ(frames + allowed.skipped, 3u) << allowed.out;
  }
}

}  // namespace
