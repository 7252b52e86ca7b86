// A keyframe recording too long to hold, replayed from its file: when the
// scene is loaded the whole file is read once and checked as a held one is,
// and what is kept is an index of it in blocks (where each block starts in
// the file and the time of its first row), each device's first and last rows,
// and the pairs of a device's consecutive rows that lie two blocks or more
// apart (a device that was away). A replay reads the blocks around the time it
// is asked for (the block holding the time and the one either side), a few at
// a time into buffers allocated when the scene is loaded, so what a replay
// holds is bounded by the block size whatever the file's length, and a jump
// to any time is a binary search and three block reads.
//
// This needs the file's rows in time order across devices, as the monitor
// writes them; a file that is not must be small enough to be held
// (replay_limits::kMaxHeldKeyframeFileBytes). One engine uses a stream at a
// time, under the runtime's lock: looking a time up fills its buffers.
#ifndef SIMVR_SCENE_KEYFRAME_STREAM_H
#define SIMVR_SCENE_KEYFRAME_STREAM_H

#include <simvr_scene/recording_file.h>
#include <simvr_scene/scene.h>

#include <simvr_device_state/device_state.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace simvr::scene {

class KeyframeStream {
 public:
  // A block is cut at the first line that would take it past this many bytes.
  static constexpr size_t kBlockBytes = size_t{16} << 10;

  struct Block {
    uint64_t offset;   // in the file
    uint32_t bytes;    // whole lines, comments included
    uint32_t rows;     // data rows
    double firstTime;  // of its first row; a block of comments only: the last time before it
  };
  // Two consecutive rows of one device two blocks or more apart.
  struct Bridge {
    Keyframe before, after;
  };
  struct Track {
    uint64_t rows = 0;
    Keyframe first, last;
    std::vector<Bridge> bridges;  // by time
  };

  KeyframeStream(std::unique_ptr<RecordingFile> file, std::vector<Block> blocks,
                 std::array<Track, kDeviceCount> tracks, size_t maxRowsInBlock);
  ~KeyframeStream();
  KeyframeStream(const KeyframeStream &) = delete;
  KeyframeStream &operator=(const KeyframeStream &) = delete;

  const Track &track(uint32_t device) const { return tracks_[device]; }
  size_t blockCount() const { return blocks_.size(); }

  // The device's rows either side of `t`, for track.first.time < t <
  // track.last.time: `before` the last at or before t, `after` the first
  // later (the rows a held recording interpolates between). When the file no
  // longer reads as it did (changed or cut since the scene was loaded), the
  // nearest row it still has, as both. Reads at most three blocks; never
  // allocates, never throws.
  void around(uint32_t device, double t, const Keyframe *&before,
              const Keyframe *&after) const noexcept;

  // Keeps buffers for `views` times looked up in turn (devices replaying
  // the file from different starts), three blocks each. Allocates.
  void reserveViews(size_t views);

  // Blocks read since the scene was loaded, for tests and benchmarks.
  uint64_t blockReads() const noexcept { return blockReads_; }

 private:
  struct Slot;
  const Slot *slotFor(size_t block, size_t pinnedFrom, size_t pinnedTo) const noexcept;
  bool load(Slot &slot, size_t block) const noexcept;

  std::unique_ptr<RecordingFile> file_;
  std::vector<Block> blocks_;
  std::array<Track, kDeviceCount> tracks_;
  size_t maxRows_;
  // Buffers, filled as times are looked up.
  mutable std::vector<std::unique_ptr<Slot>> slots_;
  mutable std::vector<char> text_;                             // one block's bytes
  mutable std::vector<std::pair<uint32_t, Keyframe>> parsed_;  // one block's rows in file order
  mutable uint64_t uses_ = 0;
  mutable uint64_t blockReads_ = 0;
};

}  // namespace simvr::scene

#endif  // SIMVR_SCENE_KEYFRAME_STREAM_H
