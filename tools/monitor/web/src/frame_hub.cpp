#include <monitor_web/frame_hub.h>

#include <utility>

namespace monitor {

FrameHub::FrameHub(size_t capacity) : ring_(capacity == 0 ? 1 : capacity), ids_(ring_.size(), 0) {}

void FrameHub::publish(std::string text, uint64_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  ids_[count_ % ring_.size()] = id;
  ring_[count_ % ring_.size()].swap(text);
  ++count_;
  held_ = false;
  // `text` now holds the frame that dropped out of the ring; freed on return, unlocked.
}

void FrameHub::publishState(std::string text) {
  std::lock_guard<std::mutex> lock(mutex_);
  state_.assign(text);
  stateAt_ = count_;
  ids_[count_ % ring_.size()] = 0;
  ring_[count_ % ring_.size()].swap(text);
  ++count_;
  held_ = false;
}

void FrameHub::hold() {
  std::lock_guard<std::mutex> lock(mutex_);
  held_ = true;
}

void FrameHub::close() {
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
}

uint64_t FrameHub::startCursor() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return startCursorLocked();
}

uint64_t FrameHub::start(std::string &state) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return startLocked(state);
}

uint64_t FrameHub::resume(uint64_t id, std::string &state) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const uint64_t oldest = count_ > ring_.size() ? count_ - ring_.size() : 0;
  for (uint64_t cursor = count_; id != 0 && cursor > oldest; --cursor) {
    if (ids_[(cursor - 1) % ring_.size()] == id) {
      state.clear();
      return cursor;
    }
  }
  return startLocked(state);
}

bool FrameHub::missed(uint64_t had, uint64_t next, uint64_t &first, uint64_t &last) {
  // next - had, never had + 1: nothing wraps, up to an id of 2^64 - 1.
  if (next <= had || next - had < 2) return false;
  first = had + 1;
  last = next - 1;
  return true;
}

uint64_t FrameHub::startCursorLocked() const { return count_ == 0 || held_ ? count_ : count_ - 1; }

uint64_t FrameHub::startLocked(std::string &state) const {
  const uint64_t cursor = startCursorLocked();
  if (!state_.empty() && stateAt_ < cursor) {
    state.assign(state_);
  } else {
    state.clear();
  }
  return cursor;
}

FrameHub::Next FrameHub::take(uint64_t &cursor, std::string &text, uint64_t *id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Frames already published are handed out before the end is told.
  if (cursor >= count_) return closed_ ? Next::Closed : Next::Pending;
  if (count_ - cursor > ring_.size()) return Next::Behind;
  text = ring_[cursor % ring_.size()];
  if (id != nullptr) *id = ids_[cursor % ring_.size()];
  ++cursor;
  return Next::Frame;
}

}  // namespace monitor
