// Frames handed from the monitor's loop to the web server's thread: the
// latest few, already serialised, in a ring of fixed size. Publishing never
// waits for a reader, and a reader never waits in here: it takes what there
// is and is told when more comes. A reader that falls a whole ring behind is
// told so.
#ifndef HALVEX_MONITOR_FRAME_HUB_H
#define HALVEX_MONITOR_FRAME_HUB_H

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace monitor {

class FrameHub {
 public:
  explicit FrameHub(size_t capacity);

  // Called by the frame loop; the lock is held only to swap the text in.
  // `id`, when not 0, is the frame's number, for a reader that resumes.
  void publish(std::string text, uint64_t id = 0);

  // Publishes a state that holds until the next one (which devices there
  // are): in the ring, in order with the rest, and kept apart too, so a new
  // reader that starts after it gets it first.
  void publishState(std::string text);

  // The frames since the last one published are not published (nobody was
  // watching): a new reader waits for the next one instead of starting with
  // an old one. Publishing again ends this.
  void hold();

  // No frame comes after those published so far.
  void close();

  // The sequence number a new reader starts from: the latest frame, so it
  // has something to show at once, or the first one still to come.
  uint64_t startCursor() const;
  // The same, and in `state` the latest state published before that place
  // (empty when there is none, or the reader meets it in the ring).
  uint64_t start(std::string &state) const;
  // A reader that had frame `id` before: right after it while the ring holds
  // it (`state` empty: the reader has it), else as start() does.
  uint64_t resume(uint64_t id, std::string &state) const;

  // The frames missed by a reader that had frame `had` (a Last-Event-ID of
  // 1 or more) and is handed frame `next` first: `first` to `last`, or none
  // (false) when `next` follows `had`, or is at or below it (a run begun
  // since, or an id beyond every frame made: the reader starts anew).
  static bool missed(uint64_t had, uint64_t next, uint64_t &first, uint64_t &last);

  enum class Next {
    Frame,    // `text` holds frame number `cursor`, and `cursor` moved on by one
    Pending,  // nothing new yet
    Behind,   // frame `cursor` has already left the ring
    Closed,   // every frame was taken, and no more come
  };
  // `id`, when given, is set to the entry's frame number (0 for a state).
  Next take(uint64_t &cursor, std::string &text, uint64_t *id = nullptr) const;

 private:
  mutable std::mutex mutex_;
  // startCursor() and start() with the lock held.
  uint64_t startCursorLocked() const;
  uint64_t startLocked(std::string &state) const;

  std::vector<std::string> ring_;
  std::vector<uint64_t> ids_;  // beside ring_
  uint64_t count_ = 0;         // frames published so far; frame k sits at ring_[k % size]
  std::string state_;
  uint64_t stateAt_ = 0;  // its place in the ring
  bool held_ = false;
  bool closed_ = false;
};

}  // namespace monitor

#endif  // HALVEX_MONITOR_FRAME_HUB_H
