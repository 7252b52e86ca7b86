#include <simvr_remote/sse_events.h>

namespace simvr::remote {

SseEvents::SseEvents() {
  pending_.reserve(2 * kMaxEventBytes);
  data_.reserve(kMaxEventBytes);
}

bool SseEvents::append(std::string_view bytes) {
  // What was handed out goes first, so the buffer holds one event's worth.
  if (taken_ > 0) {
    pending_.erase(0, taken_);
    taken_ = 0;
  }
  if (pending_.size() + bytes.size() > 2 * kMaxEventBytes) return false;
  pending_.append(bytes);
  return true;
}

bool SseEvents::next(Event &event) {
  std::string_view rest(pending_);
  rest.remove_prefix(taken_);
  data_.clear();
  name_.clear();
  bool hasData = false;
  size_t used = 0;
  while (true) {
    const size_t end = rest.find('\n', used);
    if (end == std::string_view::npos) {
      // No whole event yet: nothing is taken; an event that long is refused
      // by the next append.
      return false;
    }
    std::string_view line = rest.substr(used, end - used);
    used = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) {
      taken_ += used;
      rest.remove_prefix(used);
      used = 0;
      if (!hasData) {
        name_.clear();
        continue;
      }
      event.name = name_.empty() ? std::string_view("message") : std::string_view(name_);
      event.data = data_;
      return true;
    }
    const size_t colon = line.find(':');
    const std::string_view field = line.substr(0, colon);
    std::string_view value = colon == std::string_view::npos ? "" : line.substr(colon + 1);
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    if (field == "data") {
      if (hasData) data_ += '\n';
      data_.append(value);
      hasData = true;
    } else if (field == "event") {
      name_.assign(value);
    }
  }
}

void SseEvents::clear() {
  pending_.clear();
  taken_ = 0;
}

}  // namespace simvr::remote
