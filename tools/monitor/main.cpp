// halvex-monitor: connects through libHalvex and shows live what it answers.
#include "csv_writer.h"
#include "frame_json.h"
#include "frame_rendering.h"
#include "frame_sampler.h"
#include "init_error_names.h"
#include "library_candidates.h"
#include "options.h"
#include "runtime_environment.h"

#include <hostkit/halvex_binding.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>

namespace {

enum ExitCode { kDone = 0, kSetupFailed = 1, kBadOptions = 2, kBadLibrary = 3, kRefused = 4 };

volatile sig_atomic_t g_stop = 0;

void requestStop(int) { g_stop = 1; }

void watchSignals() {
  struct sigaction action {};
  action.sa_handler = requestStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A closed pipe ends the run like Ctrl-C, so the CSV and scratch directory are tidied.
  signal(SIGPIPE, SIG_IGN);
}

int fail(int code, const std::string &message) {
  std::fprintf(stderr, "halvex-monitor: %s\n", message.c_str());
  return code;
}

// Sleeps in short steps, so Ctrl-C ends even a slow rate promptly.
void sleepUntil(std::chrono::steady_clock::time_point deadline) {
  const auto step = std::chrono::milliseconds(50);
  while (g_stop == 0) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(deadline - now, step));
  }
}

// False once stdout can take no more (a closed pipe).
bool emit(const std::string &text) {
  std::fputs(text.c_str(), stdout);
  return std::fflush(stdout) == 0;
}

}  // namespace

int main(int argc, char **argv) {
  const monitor::ParsedOptions parsed = monitor::parseOptions(argc, argv);
  if (!parsed.error.empty()) {
    return fail(kBadOptions, parsed.error + "\nTry 'halvex-monitor --help'.");
  }
  const monitor::Options &options = parsed.options;
  if (options.help) {
    std::fputs(monitor::usage(), stdout);
    return kDone;
  }

  std::string error;
  monitor::CsvWriter csv;
  if (!options.csv.empty() && !csv.open(options.csv, error)) return fail(kSetupFailed, error);

  monitor::RuntimeEnvironment environment;
  if (!environment.setUp(options, error)) return fail(kSetupFailed, error);

  const auto candidates = options.library.empty() ? monitor::defaultLibraryCandidates()
                                                  : std::vector<std::string>{options.library};
  const std::optional<hostkit::BoundHalvex> library = hostkit::bindHalvex(candidates, error);
  if (!library) return fail(kBadLibrary, error);
  const monitor::HalvexApi &api = library->api;

  watchSignals();
  monitor::Session session{library->path,
                           options.runtime == monitor::Runtime::Simulated ? "simulated" : "system",
                           options.rate, 0, false};
  session.status = api.InitOpenVRConnection();
  session.connected = api.IsOpenVRConnected();
  const auto connectedAt = std::chrono::steady_clock::now();

  const bool table = !options.plain && !options.json && isatty(STDOUT_FILENO) == 1;
  if (!table && !options.json) emit(monitor::connectLine(session));
  if (session.status != 0 || !session.connected) {
    const std::string code = std::to_string(session.status);
    const std::string name = monitor::initErrorName(session.status);
    std::string message =
        "connection refused: " + (name == code ? "error " + code + ", a value without a name here"
                                               : name + " (" + code + ")");
    if (session.status == 0) {
      message = "connection reported success, yet IsOpenVRConnected is false";
    }
    if (options.runtime == monitor::Runtime::System) {
      message += "\nIs SteamVR installed, and running with a headset connected?";
    }
    return fail(kRefused, message);
  }

  monitor::TableView view(session);
  if (table) emit(monitor::TableView::begin());
  const auto period = std::chrono::duration<double>(1.0 / options.rate);
  bool open = true;
  for (uint64_t number = 1; open && g_stop == 0; ++number) {
    const auto now = std::chrono::steady_clock::now();
    const double time = std::chrono::duration<double>(now - connectedAt).count();
    const monitor::Frame frame = monitor::sampleFrame(api, number, time, options.devices);
    csv.write(frame);
    open = emit(options.json ? monitor::frameJsonLine(frame) + "\n"
                : table      ? view.render(frame)
                             : monitor::plainFrame(frame));
    if (options.frames && number >= *options.frames) break;
    sleepUntil(connectedAt + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                 period * static_cast<double>(number)));
  }
  if (table) emit(std::string(monitor::TableView::end()) + "\n");

  if (!csv.close(error)) return fail(kSetupFailed, error);
  return kDone;
}
