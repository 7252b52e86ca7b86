#include "sinks.h"

#include "csv_writer.h"
#include "osc_sink.h"
#include "stdout_sinks.h"

namespace monitor {

bool openSinks(const Options &options, FrameSinks &sinks, std::string &error) {
  sinks.push_back(standardOutputSink(options));
  if (!options.csv.empty()) sinks.push_back(std::make_unique<CsvWriter>(options.csv));
  if (!options.osc.empty()) sinks.push_back(std::make_unique<OscSink>(options.osc));
  for (const auto &sink : sinks) {
    if (!sink->open(error)) return false;
  }
  return true;
}

}  // namespace monitor
