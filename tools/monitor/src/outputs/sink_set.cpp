#include "outputs/sink_set.h"

#include "outputs/csv_writer.h"
#include "outputs/osc_sink.h"
#include "outputs/scene_recorder.h"
#include "outputs/text_sinks.h"
#include "outputs/web_sink.h"

namespace monitor {

OutputResult openSinks(const Options &options, FrameSinks &sinks) {
  // The web view listens first: standard output names the port it got. It
  // comes last in the list, so files are closed before its viewers are.
  std::unique_ptr<WebSink> webSink;
  std::string web;
  if (options.web) {
    webSink = std::make_unique<WebSink>(*options.web, options.webToken);
    if (OutputResult opened = webSink->open(); !opened.goesOn()) return opened;
    web = webSink->url();
  }
  FrameSinks others;
  others.push_back(standardOutputSink(options, web));
  if (!options.csv.empty())
    others.push_back(std::make_unique<CsvWriter>(options.csv, options.rate));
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
    if (OutputResult opened = sink->open(); !opened.goesOn()) return opened;
    sinks.push_back(std::move(sink));
  }
  if (webSink) sinks.push_back(std::move(webSink));
  return OutputResult::goOn();
}

OutputResult finishSinks(FrameSinks &sinks, OutputResult ended) {
  for (const auto &sink : sinks) {
    OutputResult finished = sink->finish();
    if (finished.failed() && !ended.failed()) ended = std::move(finished);
  }
  return ended;
}

}  // namespace monitor
