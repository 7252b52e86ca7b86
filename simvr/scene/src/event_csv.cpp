#include "event_csv.h"

#include "bounded_text.h"
#include "event_names.h"

#include <keyframe_format/event_format.h>
#include <keyframe_format/replay_limits.h>
#include <number_text/number_text.h>
#include <simvr_device_state/device_state.h>

#include <cmath>

namespace simvr::scene {
namespace {

using replay_limits::kMaxCoordinate;
using replay_limits::kMaxSeconds;
using replay_limits::limitText;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string expectedHeader() {
  return "expected the header \"" + std::string(event_format::kHeader) + "\"";
}

std::string column(size_t i) { return std::string("column ") + event_format::kColumns[i]; }

bool parseNumber(std::string_view field, double &value) {
  return number_text::parseDecimal(field, value) && std::isfinite(value);
}

template <typename Map>
bool lookUp(const Map &map, std::string_view name, typename Map::mapped_type &value) {
  const auto found = map.find(std::string(name));
  if (found == map.end()) return false;
  value = found->second;
  return true;
}

// The event a row holds, or the problem with it.
std::string readEvent(std::string_view line, Event &event) {
  const std::vector<std::string_view> fields = splitFields(line);
  if (fields.size() != event_format::kColumnCount) {
    return "expected " + std::to_string(event_format::kColumnCount) + " columns, found " +
           std::to_string(fields.size());
  }
  double numbers[event_format::kColumnCount] = {};
  for (size_t i : {0, 1, 4, 5, 6}) {
    if (!parseNumber(fields[i], numbers[i])) {
      return column(i) + ": \"" + shortened(fields[i]) + "\" is not a finite number";
    }
  }
  if (numbers[0] < 0.0 || numbers[0] > kMaxSeconds) {
    return "time must be between 0 and " + limitText(kMaxSeconds) + " seconds";
  }
  if (numbers[1] != std::floor(numbers[1]) || numbers[1] < 0.0 || numbers[1] >= kDeviceCount) {
    return "device must be a whole number from 0 to " + std::to_string(kDeviceCount - 1);
  }
  if (!lookUp(kEventTypes, fields[2], event.type)) {
    return column(2) + ": unknown event type \"" + shortened(fields[2]) + "\"";
  }
  if (!lookUp(kButtons, fields[3], event.button)) {
    return column(3) + ": unknown button \"" + shortened(fields[3]) + "\"";
  }
  for (size_t i = 4; i < 7; ++i) {
    if (std::abs(numbers[i]) > kMaxCoordinate) {
      return column(i) + ": further than " + limitText(kMaxCoordinate) + " m from the origin";
    }
  }
  event.time = numbers[0];
  event.device = static_cast<uint32_t>(numbers[1]);
  event.position = Vec3{numbers[4], numbers[5], numbers[6]};
  return "";
}

}  // namespace

EventReader::EventReader(std::vector<Event> &events)
    : events_(events), lines_([this](std::string_view line) { return takeLine(line); }) {}

std::string EventReader::takeLine(std::string_view line) {
  if (!sawHeader_) {
    if (line.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
      line.remove_prefix(kByteOrderMark.size());
    }
    sawHeader_ = true;
    return line == event_format::kHeader ? "" : expectedHeader();
  }
  if (line.empty() || line.front() == '#') return "";
  Event event;
  const std::string problem = readEvent(line, event);
  if (problem.empty()) events_.push_back(event);
  return problem;
}

bool EventReader::finish(std::string &error) {
  if (!lines_.finish(error)) return false;
  if (!sawHeader_) {
    error = "line 1: the file is empty; " + expectedHeader();
    return false;
  }
  return true;
}

bool readEvents(const RecordingFile &file, EventReader &reader, std::string &error, bool &inFile) {
  inFile = false;
  if (file.size() > replay_limits::kMaxEventFileBytes) {
    error = "larger than " + replay_limits::mebibytes(replay_limits::kMaxEventFileBytes);
    return false;
  }
  std::vector<char> buffer(size_t{1} << 16);
  uint64_t offset = 0;
  while (true) {
    size_t got = 0;
    if (!file.readAt(offset, buffer.data(), buffer.size(), got, error)) return false;
    if (got == 0) break;
    offset += got;
    // The file may grow while it is read.
    if (offset > replay_limits::kMaxEventFileBytes) {
      error = "larger than " + replay_limits::mebibytes(replay_limits::kMaxEventFileBytes);
      return false;
    }
    if (!reader.take(std::string_view(buffer.data(), got), error)) {
      inFile = true;
      return false;
    }
  }
  inFile = true;
  return reader.finish(error);
}

}  // namespace simvr::scene
