// Frames handed from the monitor's loop to the web server's threads: the
// latest few, already serialised, in a ring of fixed size. Publishing never
// waits for a reader; a reader that falls a whole ring behind is told so.
#ifndef HALVEX_MONITOR_FRAME_HUB_H
#define HALVEX_MONITOR_FRAME_HUB_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace monitor {

class FrameHub {
 public:
  explicit FrameHub(size_t capacity);

  // Called by the frame loop; the lock is held only to swap the text in.
  void publish(std::string text);

  // Wakes every reader for good.
  void close();

  // The sequence number a new reader starts from: the latest frame, so it
  // has something to show at once, or the first one still to come.
  uint64_t startCursor() const;

  enum class Next { Frame, Timeout, Behind, Closed };

  // Waits up to `timeout` for frame number `cursor`. On Frame, `text` holds it
  // and `cursor` moves on by one.
  Next next(uint64_t &cursor, std::string &text, std::chrono::milliseconds timeout) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable published_;
  std::vector<std::string> ring_;
  uint64_t count_ = 0;  // frames published so far; frame k sits at ring_[k % size]
  bool closed_ = false;
};

}  // namespace monitor

#endif  // HALVEX_MONITOR_FRAME_HUB_H
