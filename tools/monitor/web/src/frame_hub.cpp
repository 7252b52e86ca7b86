#include <monitor_web/frame_hub.h>

#include <utility>

namespace monitor {

FrameHub::FrameHub(size_t capacity) : ring_(capacity == 0 ? 1 : capacity) {}

void FrameHub::publish(std::string text) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ring_[count_ % ring_.size()].swap(text);
    ++count_;
  }
  published_.notify_all();
  // `text` now holds the frame that dropped out of the ring; freed here, unlocked.
}

void FrameHub::close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
  }
  published_.notify_all();
}

uint64_t FrameHub::startCursor() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return count_ == 0 ? 0 : count_ - 1;
}

FrameHub::Next FrameHub::next(uint64_t &cursor, std::string &text,
                              std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!published_.wait_for(lock, timeout, [&] { return closed_ || count_ > cursor; })) {
    return Next::Timeout;
  }
  if (closed_) return Next::Closed;
  if (count_ - cursor > ring_.size()) return Next::Behind;
  text = ring_[cursor % ring_.size()];
  ++cursor;
  return Next::Frame;
}

}  // namespace monitor
