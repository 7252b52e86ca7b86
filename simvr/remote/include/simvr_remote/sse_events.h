// Server-Sent Events as they arrive: bytes in, whole events out. An event
// ends at an empty line; its "data:" lines are its data, joined by "\n";
// comments (lines from ":") and other fields are passed over.
#ifndef SIMVR_REMOTE_SSE_EVENTS_H
#define SIMVR_REMOTE_SSE_EVENTS_H

#include <cstddef>
#include <string>
#include <string_view>

namespace simvr::remote {

class SseEvents {
 public:
  // An event (its lines together) may take this much at most.
  static constexpr size_t kMaxEventBytes = 256 * 1024;

  struct Event {
    std::string_view name;  // "message" unless an "event:" line named it
    std::string_view data;
  };

  SseEvents();

  // Appends what arrived. False when an event grows beyond kMaxEventBytes:
  // the stream is no stream of frames, and is to be dropped.
  bool append(std::string_view bytes);

  // The next whole event, if one has arrived: true with `event` set, valid
  // until the next call. Events without data are skipped.
  bool next(Event &event);

  void clear();

 private:
  std::string pending_;  // bytes not yet taken, at most kMaxEventBytes + one read
  size_t taken_ = 0;     // of pending_, already handed out
  std::string name_;
  std::string data_;
};

}  // namespace simvr::remote

#endif  // SIMVR_REMOTE_SSE_EVENTS_H
