// halvex-monitor: connects through libHalvex and shows live what it answers.
#include <halvex.h>
#include <hostkit/halvex_binding.h>

#include <clocale>
#include <cstdio>
#include <string>

#include <monitor/device_list.h>

#include "command_line/exit_codes.h"
#include "command_line/library_candidates.h"
#include "command_line/options.h"
#include "command_line/print_env.h"
#include "command_line/runtime_environment.h"
#include "command_line/scene_check.h"
#include "command_line/served_room.h"
#include "outputs/output_clashes.h"
#include "outputs/sink_set.h"
#include "platform/openvr_loader.h"
#include "platform/realtime_priority.h"
#include "platform/run_signals.h"
#include "platform/stdout_writer.h"
#include "run/library_connection.h"
#include "run/run_loop.h"

namespace monitor {
namespace {

// The exit status for how the outputs ended the run.
int exitFor(const OutputResult &ended) {
  return ended.failed() ? fail(kWriteFailed, ended.error()) : kDone;
}

// Connects through the library, tells each output, then lists the devices or
// runs the frames.
int connectAndRun(const hostkit::BoundHalvex &library, const Options &options, FrameSinks &sinks) {
  const Session session = connect(library, options);
  // Every output is told; the first that does not go on (the connect line not
  // written) ends the run, once a refusal has been reported.
  OutputResult told = OutputResult::goOn();
  for (const auto &sink : sinks) {
    OutputResult result = sink->connected(session);
    if (told.goesOn()) told = std::move(result);
  }
  if (!accepted(session)) return fail(kRefused, refusalMessage(session, options));
  if (options.list) {
    std::string error;
    const int code = printDeviceList(library.api, options.json, error);
    return code == kDone ? kDone : fail(code, error);
  }
  if (!told.goesOn()) return exitFor(finishSinks(sinks, std::move(told)));
  // The run loop's thread alone: the web server's and the runtime's, started
  // before, keep their priority.
  if (std::string refused; options.realtime && !raiseThreadPriority(refused)) {
    finishSinks(sinks, OutputResult::goOn());
    return fail(kSetupFailed, refused);
  }
  return exitFor(runFrames(library.api, options, sinks));
}

// Opens the outputs, sets up the runtime's environment and loads the library.
// Every way out of here tidies what it set up: the scratch directory, the
// files, the terminal.
int run(const Options &options) {
  std::string error;
  // Every run connects through the loader: without it nothing else is set up.
  if (!reachOpenVRLoader(error)) return fail(kBadLibrary, error);
  watchStopSignals();
  FrameSinks sinks;
  if (!options.list) {
    const OutputResult opened = openSinks(options, sinks);
    if (opened.failed()) return fail(opened.refused() ? kBadOptions : kSetupFailed, opened.error());
    if (!opened.goesOn()) return kDone;
  }

  if (!options.scene.empty() && options.runtime == Runtime::Simulated &&
      !sceneReadable(options.scene, error)) {
    return fail(kBadScene, "--scene: " + error);
  }
  RuntimeEnvironment environment;
  if (!environment.setUp(options, error)) return fail(kSetupFailed, error);

  const std::optional<hostkit::BoundHalvex> library =
      hostkit::bindHalvex(libraryCandidates(options.library), error);
  if (!library) return fail(kBadLibrary, error);
  return connectAndRun(*library, options, sinks);
}

#define HALVEX_MONITOR_TEXT(number) #number
#define HALVEX_MONITOR_NUMBER(number) HALVEX_MONITOR_TEXT(number)

// --version: the version halvex.h gives, as the GNU tools print theirs. It
// loads and connects to nothing.
int printVersion() {
  constexpr char kVersion[] =
      "halvex-monitor (Halvex) " HALVEX_MONITOR_NUMBER(HALVEX_VERSION_MAJOR) "." HALVEX_MONITOR_NUMBER(
          HALVEX_VERSION_MINOR) "." HALVEX_MONITOR_NUMBER(HALVEX_VERSION_PATCH) "\n";
  return exitFor(writeStandardOutput(kVersion));
}

}  // namespace
}  // namespace monitor

int main(int argc, char **argv) {
  // The user's locale for what the terminal shows; numbers never follow it.
  std::setlocale(LC_ALL, "");
  using namespace monitor;
  const ParsedOptions parsed = parseOptions(argc, argv);
  if (!parsed.error.empty()) {
    return fail(kBadOptions, parsed.error + "\nTry 'halvex-monitor --help'.");
  }
  const Options &options = parsed.options;
  if (options.help) return exitFor(writeStandardOutput(usage()));
  if (options.version) return printVersion();
  if (options.printEnv) return printEnvironment(options);
  if (const std::string clash = outputClash(options); !clash.empty()) {
    return fail(kBadOptions, clash);
  }
  if (const std::string loop = readsItsOwnStream(options); !loop.empty()) {
    return fail(kBadOptions, loop);
  }
  return run(options);
}
