// An event file too long to hold, replayed from the file as its events come
// due: when the scene is loaded the whole file is read once and checked as a
// held one is, and what is kept is where each block of it starts and the
// time of its first event. A replay reads one block at a time into buffers
// allocated when the scene is loaded, and a start later on (a scene's
// "from") finds its block by binary search. The events must be in time
// order, as the monitor writes them; a file that is not must be small
// enough to be held (replay_limits::kMaxHeldEventFileBytes). One engine reads
// a stream, under the runtime's lock.
#ifndef SIMVR_SCENE_EVENT_STREAM_H
#define SIMVR_SCENE_EVENT_STREAM_H

#include <simvr_scene/recording_file.h>
#include <simvr_scene/scene.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace simvr::scene {

class EventStream {
 public:
  // A block is cut at the first line that would take it past this many bytes.
  static constexpr size_t kBlockBytes = size_t{16} << 10;

  struct Block {
    uint64_t offset;
    uint32_t bytes;
    uint32_t events;
    uint64_t before;   // events in the blocks before it
    double firstTime;  // of its first event; a block of comments only: the last time before it
  };

  EventStream(std::unique_ptr<RecordingFile> file, std::vector<Block> blocks,
              size_t maxEventsInBlock);
  EventStream(const EventStream &) = delete;
  EventStream &operator=(const EventStream &) = delete;

  uint64_t count() const {
    return blocks_.empty() ? 0 : blocks_.back().before + blocks_.back().events;
  }

  // The next event to take is the first due at or after `time`.
  void seek(double time) noexcept;
  // The next event not taken yet, null after the last (or when the file no
  // longer reads as it did); `ordinal` its place in the file, from 0.
  const Event *peek(uint64_t &ordinal) noexcept;
  void pop() noexcept { ++next_; }

 private:
  bool load(size_t block) noexcept;

  std::unique_ptr<RecordingFile> file_;
  std::vector<Block> blocks_;
  std::vector<char> text_;
  std::vector<Event> events_;  // the block's, in file order
  size_t block_ = SIZE_MAX;    // whose events are in events_
  size_t next_ = 0;            // in events_
};

}  // namespace simvr::scene

#endif  // SIMVR_SCENE_EVENT_STREAM_H
