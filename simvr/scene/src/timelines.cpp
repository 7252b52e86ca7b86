#include <simvr_scene/timelines.h>

#include <algorithm>

namespace simvr::scene {

vr::TrackedDeviceIndex_t holderAt(const std::vector<HandChange> &changes, double seconds,
                                  vr::TrackedDeviceIndex_t initial) {
  const auto after =
      std::upper_bound(changes.begin(), changes.end(), seconds,
                       [](double t, const HandChange &change) { return t < change.time; });
  return after == changes.begin() ? initial : (after - 1)->device;
}

bool presentAt(const std::vector<PresentInterval> &present, double seconds) {
  if (present.empty()) return true;
  const auto after =
      std::upper_bound(present.begin(), present.end(), seconds,
                       [](double t, const PresentInterval &interval) { return t < interval.from; });
  return after != present.begin() && seconds < (after - 1)->to;
}

}  // namespace simvr::scene
