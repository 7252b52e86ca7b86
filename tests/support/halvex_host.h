// Halvex as a host sees it: libHalvex loaded by file name, all sixteen
// exports bound by name. Each load is a fresh library, its state zero-filled.
#ifndef HALVEX_TESTS_HALVEX_HOST_H
#define HALVEX_TESTS_HALVEX_HOST_H

#include <cstdint>
#include <string>

namespace halvex_test {

struct HalvexApi {
  int32_t (*InitOpenVRConnection)();
  bool (*IsOpenVRConnected)();
  double (*GetTrackedObjectXPosition)(int32_t);
  double (*GetTrackedObjectYPosition)(int32_t);
  double (*GetTrackedObjectZPosition)(int32_t);
  double (*GetTrackedObjectQuaternionW)(int32_t);
  double (*GetTrackedObjectQuaternionX)(int32_t);
  double (*GetTrackedObjectQuaternionY)(int32_t);
  double (*GetTrackedObjectQuaternionZ)(int32_t);
  double *(*GetTrackedObjectPose)(int32_t);
  uint32_t (*GetLeftControllerIndex)();
  uint32_t (*GetRightControllerIndex)();
  uint32_t (*GetNumberOfGenericTrackers)();
  uint32_t (*GetGenericTrackerIndex)(int32_t);
  uint32_t (*GetCurrentHighestGenericTrackerIndex)();
  double *(*GetControllerPositionAtTriggerPress)();
};

class HalvexHost {
 public:
  // Loads the library at `path` and binds every export; throws
  // std::runtime_error naming what is missing.
  explicit HalvexHost(const std::string &path);
  ~HalvexHost();
  HalvexHost(const HalvexHost &) = delete;
  HalvexHost &operator=(const HalvexHost &) = delete;

  const HalvexApi &api() const { return api_; }

 private:
  void *handle_;
  HalvexApi api_;
};

}  // namespace halvex_test

#endif  // HALVEX_TESTS_HALVEX_HOST_H
