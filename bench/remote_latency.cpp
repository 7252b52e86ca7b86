// The remote room's cost: a monitor serves a moving room on the loopback
// (--web, --json on a pipe to this program), and this program, a host, reads it
// through libHalvex and the simulated runtime's remote source.
//
//   halvex_remote_bench MONITOR latency RATE SECONDS
//     the time from the sender's sample (its JSON line arriving here) to the
//     first call of GetTrackedObjectXPosition that answers it: median, 99th
//     percentile, frames matched
//   halvex_remote_bench MONITOR cpu RATE SECONDS
//     the receiving thread's CPU while the host sleeps: the process's CPU time
//     over the wall time, in percent of one core
//   ... RATE SECONDS full
//     the same with every one of the 64 slots holding a device: the tracker
//     and 63 still ones beside it
//
// Linux only (fork, pipes, getrusage); run by hand, never by the tests.
#include <hostkit/halvex_binding.h>
#include <hostkit/loader_environment.h>
#include <room_stream/schema.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// One tracker on a circle of 1 m, once round in 20 s: its x is new every frame.
constexpr char kScene[] = R"({"devices": [
  {"index": 5, "class": "generic_tracker",
   "motion": {"type": "circle", "centre": [0, 1, 0], "radius": 1.0, "period": 20.0}})";

// The scene, with a still device in every other slot when `full`.
std::string sceneText(bool full) {
  std::string scene = kScene;
  for (int i = 0; full && i < 64; ++i) {
    if (i == 5) continue;
    scene += ",\n  {\"index\": " + std::to_string(i) + ", \"class\": \"" +
             (i == 0 ? "hmd" : "generic_tracker") +
             "\", \"motion\": {\"type\": \"static\", \"position\": [" + std::to_string(0.03 * i) +
             ", 1.5, -0.25]}}";
  }
  return scene + "]}";
}

struct Sender {
  pid_t pid = -1;
  int out = -1;  // its stdout
  int err = -1;  // its stderr
};

Sender startSender(const std::string &monitor, const std::string &scene, const std::string &rate,
                   bool keepLines) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) std::exit(1);
  Sender sender;
  sender.pid = fork();
  if (sender.pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    execl(monitor.c_str(), monitor.c_str(), "--scene", scene.c_str(), "--json", "--rate",
          rate.c_str(), "--web", "127.0.0.1:0", static_cast<char *>(nullptr));
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  sender.out = out[0];
  sender.err = err[0];
  if (!keepLines) {
    // Read and dropped on a thread of its own, so the sender never blocks.
    std::thread([fd = sender.out] {
      char buffer[65536];
      while (read(fd, buffer, sizeof buffer) > 0) {
      }
    }).detach();
  }
  return sender;
}

// "http://127.0.0.1:PORT/frames", from "halvex-monitor: web view at http://...".
std::string frameUrl(const Sender &sender) {
  std::string text;
  char c;
  while (read(sender.err, &c, 1) == 1 && c != '\n') text += c;
  const size_t at = text.find("http://");
  if (at == std::string::npos) {
    std::fprintf(stderr, "halvex_remote_bench: the sender said: %s\n", text.c_str());
    std::exit(1);
  }
  return text.substr(at) + "frames";
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 5 && !(argc == 6 && std::string(argv[5]) == "full")) {
    std::fprintf(stderr, "usage: halvex_remote_bench MONITOR latency|cpu RATE SECONDS [full]\n");
    return 2;
  }
  const std::string monitor = argv[1], mode = argv[2], rate = argv[3];
  const double duration = std::atof(argv[4]);
  signal(SIGPIPE, SIG_IGN);

  hostkit::LoaderEnvironment environment;
  std::string error;
  if (!environment.pointLoaderAt(HALVEX_SIM_RUNTIME_DIR, "halvex-remote-bench", error)) {
    std::fprintf(stderr, "halvex_remote_bench: %s\n", error.c_str());
    return 1;
  }
  const std::string scene = environment.scratchDirectory() + "/moving.json";
  std::ofstream(scene) << sceneText(argc == 6);

  const bool latency = mode == "latency";
  Sender sender = startSender(monitor, scene, rate, latency);
  const std::string url = frameUrl(sender);
  environment.set("HALVEX_SIM_REMOTE", url);

  // The sender's samples, by their x, and when each line arrived.
  std::mutex lock;
  std::unordered_map<double, Clock::time_point> sent;
  std::atomic<bool> reading{true};
  std::thread reader;
  if (latency) {
    reader = std::thread([&] {
      std::string pending;
      char buffer[65536];
      ssize_t got;
      while (reading && (got = read(sender.out, buffer, sizeof buffer)) > 0) {
        const auto now = Clock::now();
        pending.append(buffer, static_cast<size_t>(got));
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
          const auto frame = nlohmann::json::parse(pending.substr(0, end));
          pending.erase(0, end + 1);
          namespace key = room_stream::key;
          std::lock_guard<std::mutex> guard(lock);
          // A host serves the slots' matrices where the frame has them: the
          // x it answers is the tracker's m[0][3], taken a moment after
          // the library's own answers.
          if (frame.contains(key::kSlots)) {
            for (const auto &slot : frame[key::kSlots]) {
              if (slot[key::kIndex] != 5) continue;
              const float x = slot[key::kMatrix][3].get<float>();
              sent.emplace(static_cast<double>(x), now);
            }
            continue;
          }
          for (const auto &tracker : frame[key::kTrackers][key::kDevices]) {
            sent.emplace(tracker[key::kX].get<double>(), now);
          }
        }
      }
    });
  }

  const auto library = hostkit::bindHalvex({HALVEX_LIBRARY_PATH}, error);
  if (!library) {
    std::fprintf(stderr, "halvex_remote_bench: %s\n", error.c_str());
    return 1;
  }
  const hostkit::HalvexApi &api = library->api;
  if (api.InitOpenVRConnection() != 0) {
    std::fprintf(stderr, "halvex_remote_bench: the remote room did not connect\n");
    return 1;
  }

  const auto start = Clock::now();
  const auto end =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(duration));
  if (latency) {
    std::vector<std::pair<double, Clock::time_point>> answered;
    answered.reserve(static_cast<size_t>(duration * 2000));
    double last = api.GetTrackedObjectXPosition(5);
    while (Clock::now() < end) {
      const double x = api.GetTrackedObjectXPosition(5);
      if (x != last) {
        answered.emplace_back(x, Clock::now());
        last = x;
      }
    }
    reading = false;
    std::vector<double> delays;
    {
      std::lock_guard<std::mutex> guard(lock);
      for (const auto &[x, at] : answered) {
        const auto found = sent.find(x);
        if (found != sent.end() && at >= found->second)
          delays.push_back(seconds(at - found->second));
      }
    }
    std::sort(delays.begin(), delays.end());
    if (delays.empty()) {
      std::fprintf(stderr, "halvex_remote_bench: no frame matched\n");
      return 1;
    }
    std::printf("latency rate=%s Hz frames=%zu of %zu median=%.3f ms p99=%.3f ms max=%.3f ms\n",
                rate.c_str(), delays.size(), answered.size(), delays[delays.size() / 2] * 1e3,
                delays[std::min(delays.size() - 1, delays.size() * 99 / 100)] * 1e3,
                delays.back() * 1e3);
  } else {
    const double cpuBefore = cpuSeconds();
    std::this_thread::sleep_until(end);
    const double cpu = cpuSeconds() - cpuBefore;
    std::printf("cpu rate=%s Hz receiving thread=%.2f %% of one core over %.1f s\n", rate.c_str(),
                100.0 * cpu / seconds(Clock::now() - start), duration);
  }
  kill(sender.pid, SIGINT);
  waitpid(sender.pid, nullptr, 0);
  if (reader.joinable()) reader.join();
  std::fflush(stdout);
  // The library keeps its connection until the process ends, as it does for any host.
  std::_Exit(0);
}
