#include <simvr_scene/keyframe_stream.h>

#include "keyframe_rows.h"

#include <recording_format/replay_limits.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace simvr::scene {

// One block's rows, by device: device d's rows, in file order, are
// rows[begin[d]] up to rows[begin[d + 1]].
struct KeyframeStream::Slot {
  size_t block = SIZE_MAX;  // none
  uint64_t used = 0;
  std::vector<Keyframe> rows;
  std::array<uint32_t, kDeviceCount + 1> begin{};
};

KeyframeStream::KeyframeStream(std::unique_ptr<RecordingFile> file, std::vector<Block> blocks,
                               std::array<Track, kDeviceCount> tracks, size_t maxRowsInBlock)
    : file_(std::move(file)),
      blocks_(std::move(blocks)),
      tracks_(std::move(tracks)),
      maxRows_(maxRowsInBlock) {
  size_t largest = 0;
  for (const Block &block : blocks_) largest = std::max<size_t>(largest, block.bytes);
  text_.resize(largest);
  parsed_.reserve(maxRows_);
  reserveViews(1);
}

KeyframeStream::~KeyframeStream() = default;

void KeyframeStream::reserveViews(size_t views) {
  while (slots_.size() < 3 * views) {
    auto slot = std::make_unique<Slot>();
    slot->rows.resize(maxRows_);
    slots_.push_back(std::move(slot));
  }
}

bool KeyframeStream::load(Slot &slot, size_t block) const noexcept {
  ++blockReads_;
  slot.block = block;
  slot.begin.fill(0);
  const Block &b = blocks_[block];
  // Whatever fails leaves the slot with no rows: the file changed.
  try {
    parsed_.clear();
    bool refused = false;
    const bool read = forEachLineOfBlock(*file_, b.offset, b.bytes, text_.data(), [&](auto line) {
      uint32_t device = 0;
      Keyframe frame;
      refused = parsed_.size() == maxRows_ || !readKeyframe(line, device, frame).empty();
      if (!refused) parsed_.emplace_back(device, frame);
      return !refused;
    });
    if (!read || refused) return false;
    if (parsed_.size() != b.rows || (b.rows > 0 && parsed_.front().second.time != b.firstTime)) {
      return false;
    }
  } catch (...) {
    return false;
  }
  // By device, each device's rows in file order.
  std::array<uint32_t, kDeviceCount + 1> next{};
  for (const auto &[device, frame] : parsed_) ++next[device + 1];
  for (size_t d = 0; d < kDeviceCount; ++d) next[d + 1] += next[d];
  slot.begin = next;
  for (const auto &[device, frame] : parsed_) slot.rows[next[device]++] = frame;
  return true;
}

const KeyframeStream::Slot *KeyframeStream::slotFor(size_t block, size_t pinnedFrom,
                                                    size_t pinnedTo) const noexcept {
  if (block >= blocks_.size()) return nullptr;
  Slot *free = nullptr;
  for (const std::unique_ptr<Slot> &slot : slots_) {
    if (slot->block == block) {
      slot->used = uses_;
      return slot.get();
    }
    // Not a block this look needs, and the one used longest ago.
    const bool pinned =
        slot->block != SIZE_MAX && slot->block >= pinnedFrom && slot->block <= pinnedTo;
    if (!pinned && (free == nullptr || slot->used < free->used)) free = slot.get();
  }
  free->used = uses_;
  load(*free, block);
  return free;
}

void KeyframeStream::around(uint32_t device, double t, const Keyframe *&before,
                            const Keyframe *&after) const noexcept {
  const Track &track = tracks_[device];
  // A pair of rows blocks apart: no block needs reading.
  const auto bridge =
      std::upper_bound(track.bridges.begin(), track.bridges.end(), t,
                       [](double time, const Bridge &b) { return time < b.before.time; });
  if (bridge != track.bridges.begin() && t < (bridge - 1)->after.time) {
    before = &(bridge - 1)->before;
    after = &(bridge - 1)->after;
    return;
  }
  // The last block starting at or before t: the row at or before t is in it
  // or the block before, the row after it in it or the block after.
  const auto later =
      std::upper_bound(blocks_.begin(), blocks_.end(), t,
                       [](double time, const Block &b) { return time < b.firstTime; });
  const size_t k = later == blocks_.begin() ? 0 : static_cast<size_t>(later - blocks_.begin()) - 1;
  ++uses_;
  const size_t first = k == 0 ? 0 : k - 1;
  const Slot *slots[3] = {k == 0 ? nullptr : slotFor(k - 1, first, k + 1), slotFor(k, first, k + 1),
                          slotFor(k + 1, first, k + 1)};
  before = nullptr;
  after = nullptr;
  const auto laterThan = [](double time, const Keyframe &f) { return time < f.time; };
  for (int i = 2; i >= 0 && before == nullptr; --i) {
    if (slots[i] == nullptr) continue;
    const Keyframe *from = slots[i]->rows.data() + slots[i]->begin[device];
    const Keyframe *to = slots[i]->rows.data() + slots[i]->begin[device + 1];
    const Keyframe *found = std::upper_bound(from, to, t, laterThan);
    if (found != from) before = found - 1;
  }
  for (int i = 0; i < 3 && after == nullptr; ++i) {
    if (slots[i] == nullptr) continue;
    const Keyframe *from = slots[i]->rows.data() + slots[i]->begin[device];
    const Keyframe *to = slots[i]->rows.data() + slots[i]->begin[device + 1];
    const Keyframe *found = std::upper_bound(from, to, t, laterThan);
    if (found != to) after = found;
  }
  if (before == nullptr && after == nullptr) {
    before = t - track.first.time < track.last.time - t ? &track.first : &track.last;
  }
  if (before == nullptr) before = after;
  if (after == nullptr) after = before;
}

}  // namespace simvr::scene
