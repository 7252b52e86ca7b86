#include "sinks.h"

#include "csv_writer.h"
#include "osc_sink.h"
#include "stdout_sinks.h"
#include "web_sink.h"

namespace monitor {

bool openSinks(const Options &options, FrameSinks &sinks, std::string &error) {
  // The web view listens first: standard output names the port it got.
  std::string web;
  if (options.web) {
    auto sink = std::make_unique<WebSink>(*options.web);
    if (!sink->open(error)) return false;
    web = sink->url();
    sinks.push_back(std::move(sink));
  }
  FrameSinks others;
  others.push_back(standardOutputSink(options, web));
  if (!options.csv.empty()) others.push_back(std::make_unique<CsvWriter>(options.csv));
  if (!options.osc.empty()) others.push_back(std::make_unique<OscSink>(options.osc));
  for (auto &sink : others) {
    if (!sink->open(error)) return false;
    sinks.push_back(std::move(sink));
  }
  return true;
}

}  // namespace monitor
