#include "sinks.h"

#include <cstdlib>

#include "csv_writer.h"
#include "osc_sink.h"
#include "replayed_files.h"
#include "scene_recorder.h"
#include "stdout_sinks.h"
#include "web_sink.h"

namespace monitor {
namespace {

// The scene the simulated runtime will read: --scene, else the environment's.
std::string sceneOf(const Options &options) {
  if (!options.scene.empty()) return options.scene;
  const char *inherited = std::getenv("HALVEX_SIM_SCENE");
  return inherited != nullptr ? inherited : "";
}

// Every file the run records into.
std::vector<std::string> recordedFiles(const Options &options) {
  std::vector<std::string> files;
  if (!options.csv.empty()) files.push_back(options.csv);
  if (!options.record.empty()) {
    files.push_back(options.record);
    files.push_back(keyframeFileOf(options.record));
  }
  return files;
}

bool refuseReplayedFiles(const Options &options, std::string &error) {
  const std::string scene = sceneOf(options);
  if (scene.empty() || options.runtime != Runtime::Simulated) return true;
  const std::vector<std::string> replayed = filesReplayedBy(scene);
  for (const std::string &file : recordedFiles(options)) {
    if (isReplayed(file, replayed)) {
      error = "will not record into " + file + ": the scene " + scene +
              " replays it (record into another file)";
      return false;
    }
  }
  return true;
}

}  // namespace

bool openSinks(const Options &options, FrameSinks &sinks, std::string &error) {
  if (!refuseReplayedFiles(options, error)) return false;
  // The web view listens first: standard output names the port it got. It
  // comes last in the list, so files are closed before its viewers are.
  std::unique_ptr<WebSink> webSink;
  std::string web;
  if (options.web) {
    webSink = std::make_unique<WebSink>(*options.web, options.webToken);
    if (!webSink->open(error)) return false;
    web = webSink->url();
  }
  FrameSinks others;
  others.push_back(standardOutputSink(options, web));
  if (!options.csv.empty()) others.push_back(std::make_unique<CsvWriter>(options.csv));
  if (!options.record.empty()) {
    others.push_back(std::make_unique<SceneRecorder>(options.record, options.rate));
  }
  if (!options.osc.empty()) {
    others.push_back(std::make_unique<OscSink>(
        options.osc,
        options.oscDoubles ? OscFrameTime::Double : OscFrameTime::SecondsAndMicroseconds,
        showsTable(options)));
  }
  for (auto &sink : others) {
    if (!sink->open(error)) return false;
    sinks.push_back(std::move(sink));
  }
  if (webSink) sinks.push_back(std::move(webSink));
  return true;
}

}  // namespace monitor
