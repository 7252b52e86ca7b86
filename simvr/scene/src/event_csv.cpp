#include "event_csv.h"

#include "bounded_text.h"
#include "event_names.h"

#include <simvr_scene/event_stream.h>

#include <number_text/number_text.h>
#include <recording_format/event_format.h>
#include <recording_format/replay_limits.h>
#include <simvr_device_state/device_state.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace simvr::scene {
namespace {

using replay_limits::kMaxCoordinate;
using replay_limits::kMaxSeconds;
using replay_limits::limitText;

std::string column(size_t i) { return std::string("column ") + event_format::kColumns[i]; }

bool parseNumber(std::string_view field, double &value) {
  return number_text::parseDecimal(field, value) && std::isfinite(value);
}

// Allocates nothing: the maps are a few names each.
template <typename Map>
bool lookUp(const Map &map, std::string_view name, typename Map::mapped_type &value) {
  for (const auto &[key, mapped] : map) {
    if (key == name) {
      value = mapped;
      return true;
    }
  }
  return false;
}

}  // namespace

// The event a row holds, or the problem with it; allocates only for a problem.
std::string readEvent(std::string_view line, Event &event) {
  std::string_view fields[event_format::kColumnCount];
  const size_t count = splitFields(line, fields);
  if (count != event_format::kColumnCount) {
    return "expected " + std::to_string(event_format::kColumnCount) + " columns, found " +
           std::to_string(count);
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

namespace {

// Checks an event file too long to hold as EventReader does, keeping the
// blocks an EventStream reads it by.
class EventIndexer {
 public:
  explicit EventIndexer(const std::array<bool, kDeviceCount> &inScene)
      : inScene_(inScene),
        lines_(event_format::kHeader, [this](std::string_view line) { return takeLine(line); }) {}

  bool take(std::string_view piece, std::string &error) { return lines_.take(piece, error); }
  bool finish(std::string &error) {
    if (!lines_.finish(error)) return false;
    closeBlock();
    return true;
  }

  std::vector<EventStream::Block> blocks;
  size_t maxEvents = 0;
  std::optional<uint32_t> strangeDevice;  // the first device not in the scene

 private:
  std::string takeLine(std::string_view line) {
    placeLineInBlock(lines_, EventStream::kBlockBytes, block_, [this] { closeBlock(); });
    if (isPassedOver(line)) return "";
    Event event;
    std::string problem = readEvent(line, event);
    if (!problem.empty()) return problem;
    if (any_ && event.time < lastTime_) {
      return "time goes back from " + keyframe_format::timeText(lastTime_) + " s to " +
             keyframe_format::timeText(event.time) + " s: an event file larger than " +
             replay_limits::mebibytes(replay_limits::kMaxHeldEventFileBytes) +
             " lists its events in time order, as the monitor writes them";
    }
    if (!inScene_[event.device] && !strangeDevice) strangeDevice = event.device;
    any_ = true;
    lastTime_ = event.time;
    if (block_.events++ == 0) block_.firstTime = event.time;
    return "";
  }

  void closeBlock() {
    if (block_.bytes == 0) return;
    if (block_.events == 0) block_.firstTime = lastTime_;
    maxEvents = std::max<size_t>(maxEvents, block_.events);
    blocks.push_back(block_);
    block_ =
        EventStream::Block{block_.offset + block_.bytes, 0, 0, block_.before + block_.events, 0.0};
  }

  const std::array<bool, kDeviceCount> &inScene_;
  CsvLines lines_;
  bool any_ = false;
  double lastTime_ = 0.0;
  EventStream::Block block_{0, 0, 0, 0, 0.0};
};

}  // namespace

EventReader::EventReader(std::vector<Event> &events)
    : events_(events),
      lines_(event_format::kHeader, [this](std::string_view line) { return takeLine(line); }) {}

std::string EventReader::takeLine(std::string_view line) {
  if (isPassedOver(line)) return "";
  Event event;
  const std::string problem = readEvent(line, event);
  if (problem.empty()) events_.push_back(event);
  return problem;
}

bool loadEvents(std::unique_ptr<RecordingFile> file, const std::array<bool, kDeviceCount> &inScene,
                std::vector<Event> &events, std::shared_ptr<EventStream> &stream,
                std::optional<uint32_t> &strangeDevice, std::string &error, bool &inFile) {
  strangeDevice.reset();
  if (file->size() <= replay_limits::kMaxHeldEventFileBytes) {
    const size_t first = events.size();
    EventReader reader(events);
    if (!readThrough(*file, reader, error, inFile)) return false;
    for (size_t i = first; i < events.size() && !strangeDevice; ++i) {
      if (!inScene[events[i].device]) strangeDevice = events[i].device;
    }
    return true;
  }
  EventIndexer indexer(inScene);
  if (!readThrough(*file, indexer, error, inFile)) return false;
  strangeDevice = indexer.strangeDevice;
  stream =
      std::make_shared<EventStream>(std::move(file), std::move(indexer.blocks), indexer.maxEvents);
  return true;
}

EventStream::EventStream(std::unique_ptr<RecordingFile> file, std::vector<Block> blocks,
                         size_t maxEventsInBlock)
    : file_(std::move(file)), blocks_(std::move(blocks)) {
  size_t largest = 0;
  for (const Block &block : blocks_) largest = std::max<size_t>(largest, block.bytes);
  text_.resize(largest);
  events_.reserve(maxEventsInBlock);
  seek(0.0);
}

bool EventStream::load(size_t block) noexcept {
  block_ = block;
  next_ = 0;
  events_.clear();
  const Block &b = blocks_[block];
  try {
    const bool read = forEachLineOfBlock(*file_, b.offset, b.bytes, text_.data(), [&](auto line) {
      Event event;
      if (events_.size() == events_.capacity() || !readEvent(line, event).empty()) return false;
      events_.push_back(event);
      return true;
    });
    if (!read) return false;
  } catch (...) {
  }
  // A file that no longer reads as it did ends here.
  if (events_.size() != b.events || (b.events > 0 && events_.front().time != b.firstTime)) {
    events_.clear();
    block_ = blocks_.size();
    return false;
  }
  return true;
}

void EventStream::seek(double time) noexcept {
  block_ = SIZE_MAX;
  next_ = 0;
  events_.clear();
  if (blocks_.empty()) return;
  // The last block starting before `time`: events at `time` may begin in it.
  const auto later = std::lower_bound(blocks_.begin(), blocks_.end(), time,
                                      [](const Block &b, double t) { return b.firstTime < t; });
  const size_t block =
      later == blocks_.begin() ? 0 : static_cast<size_t>(later - blocks_.begin()) - 1;
  if (!load(block)) return;
  while (next_ < events_.size() && events_[next_].time < time) ++next_;
}

const Event *EventStream::peek(uint64_t &ordinal) noexcept {
  while (block_ < blocks_.size() || block_ == SIZE_MAX) {
    if (next_ < events_.size()) {
      ordinal = blocks_[block_].before + next_;
      return &events_[next_];
    }
    const size_t following = block_ == SIZE_MAX ? 0 : block_ + 1;
    if (following >= blocks_.size()) {
      block_ = blocks_.size();
      break;
    }
    if (!load(following)) break;
  }
  return nullptr;
}

}  // namespace simvr::scene
