// Server-Sent Events as they arrive: bytes in, whole events out. An event
// ends at an empty line; its "data:" lines are its data, joined by "\n";
// an "id:" line sets the stream's last event id, which later events keep
// until another sets it; comments (lines from ":") and other fields are
// passed over. Each byte is
// looked at once: an event that comes a little at a time costs in proportion
// to its length, not to its length times the reads it took.
#ifndef ROOM_STREAM_SSE_EVENTS_H
#define ROOM_STREAM_SSE_EVENTS_H

#include <cstddef>
#include <string>
#include <string_view>

namespace room_stream {

class SseEvents {
 public:
  // An event (its lines together) may take this much at most.
  static constexpr size_t kMaxEventBytes = 256 * 1024;
  // A longer "id:" is passed over (a frame's id is a number of 20 digits at most).
  static constexpr size_t kMaxIdBytes = 64;

  struct Event {
    std::string_view name;  // "message" unless an "event:" line named it
    std::string_view data;
    std::string_view id;  // the stream's last event id so far ("" before one)
  };

  SseEvents();

  // Appends what arrived. False when an event grows beyond kMaxEventBytes:
  // the stream is no stream of frames, and is to be dropped.
  bool append(std::string_view bytes);

  // The next whole event, if one has arrived: true with `event` set, valid
  // until the next call. Events without data are skipped.
  bool next(Event &event);

  void clear();

  // Bytes searched for line ends so far: at most the bytes appended, however
  // they were cut (what the fuzzer holds it to).
  size_t inspected() const { return inspected_; }

 private:
  void startEvent();

  std::string pending_;  // bytes not yet taken, at most 2 * kMaxEventBytes
  size_t taken_ = 0;     // of pending_, already handed out or passed over
  size_t scanned_ = 0;   // of pending_, read into the event being gathered
  size_t searched_ = 0;  // of pending_, searched for a line's end
  size_t inspected_ = 0;
  // The event being gathered from pending_[taken_, scanned_).
  std::string name_;
  std::string data_;
  std::string lastId_;  // outlives events: a stream's last event id
  bool hasData_ = false;
  bool handedOut_ = false;  // name_ and data_ are the last event handed out
};

}  // namespace room_stream

#endif  // ROOM_STREAM_SSE_EVENTS_H
