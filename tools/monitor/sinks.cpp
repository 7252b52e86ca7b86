#include "sinks.h"

#include "csv_writer.h"
#include "stdout_sinks.h"

namespace monitor {

bool openSinks(const Options &options, FrameSinks &sinks, std::string &error) {
  sinks.push_back(standardOutputSink(options));
  if (!options.csv.empty()) sinks.push_back(std::make_unique<CsvWriter>(options.csv));
  for (const auto &sink : sinks) {
    if (!sink->open(error)) return false;
  }
  return true;
}

}  // namespace monitor
