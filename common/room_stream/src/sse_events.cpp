#include <room_stream/sse_events.h>

#include <algorithm>

namespace room_stream {

SseEvents::SseEvents() {
  pending_.reserve(2 * kMaxEventBytes);
  data_.reserve(kMaxEventBytes);
  lastId_.reserve(kMaxIdBytes);
}

bool SseEvents::append(std::string_view bytes) {
  // What was handed out goes first, so the buffer holds one event's worth.
  if (taken_ > 0) {
    pending_.erase(0, taken_);
    scanned_ -= taken_;
    searched_ = searched_ > taken_ ? searched_ - taken_ : 0;
    taken_ = 0;
  }
  if (pending_.size() + bytes.size() > 2 * kMaxEventBytes) return false;
  pending_.append(bytes);
  return true;
}

void SseEvents::startEvent() {
  name_.clear();
  data_.clear();
  hasData_ = false;
  handedOut_ = false;
}

bool SseEvents::next(Event &event) {
  if (handedOut_) startEvent();
  const std::string_view all(pending_);
  while (true) {
    // Only the bytes not yet looked at: the lines before are in name_ and
    // data_, and the start of the line not yet ended was searched before.
    const size_t from = std::max(scanned_, searched_);
    const size_t end = all.find('\n', from);
    inspected_ += (end == std::string_view::npos ? all.size() : end + 1) - from;
    if (end == std::string_view::npos) {
      // No whole event yet: the next call goes on where this one ended; an
      // event that long is refused by the next append.
      searched_ = all.size();
      return false;
    }
    std::string_view line = all.substr(scanned_, end - scanned_);
    scanned_ = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) {
      taken_ = scanned_;
      if (!hasData_) {
        startEvent();
        continue;
      }
      event.name = name_.empty() ? std::string_view("message") : std::string_view(name_);
      event.data = data_;
      event.id = lastId_;
      handedOut_ = true;
      return true;
    }
    const size_t colon = line.find(':');
    const std::string_view field = line.substr(0, colon);
    std::string_view value = colon == std::string_view::npos ? "" : line.substr(colon + 1);
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    if (field == "data") {
      if (hasData_) data_ += '\n';
      data_.append(value);
      hasData_ = true;
    } else if (field == "event") {
      name_.assign(value);
    } else if (field == "id" && value.find('\0') == std::string_view::npos &&
               value.size() <= kMaxIdBytes) {
      lastId_.assign(value);
    }
  }
}

void SseEvents::clear() {
  pending_.clear();
  lastId_.clear();
  taken_ = 0;
  scanned_ = 0;
  searched_ = 0;
  startEvent();
}

}  // namespace room_stream
