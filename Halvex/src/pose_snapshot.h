// The poses of all 64 device slots, fetched with one runtime call into
// scratch storage that lives as long as the snapshot.
#ifndef HALVEX_POSE_SNAPSHOT_H
#define HALVEX_POSE_SNAPSHOT_H

#include <openvr.h>

#include <cstdint>
#include <memory>

namespace halvex {

class PoseSnapshot {
 public:
  // Allocates first (std::bad_alloc passes out before any runtime call),
  // then fetches.
  PoseSnapshot();

  // The pose of slot `index`; an index outside 0..63 reads as an empty,
  // zero-filled slot.
  const vr::TrackedDevicePose_t &slot(int32_t index) const;

  const vr::HmdMatrix34_t &matrix(int32_t index) const {
    return slot(index).mDeviceToAbsoluteTracking;
  }

 private:
  std::unique_ptr<vr::TrackedDevicePose_t[]> poses_;
};

}  // namespace halvex

#endif  // HALVEX_POSE_SNAPSHOT_H
