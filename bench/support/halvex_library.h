// libHalvex as a host binds it: loaded by file name, the sixteen exports
// looked up by name.
#ifndef HALVEX_BENCH_HALVEX_LIBRARY_H
#define HALVEX_BENCH_HALVEX_LIBRARY_H

#include <cstdint>

namespace halvex_bench {

struct HalvexExports {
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

// Loads the freshly built libHalvex once (it stays loaded until the process
// ends) and binds every export. Prints what is missing and exits on failure.
const HalvexExports &halvex();

}  // namespace halvex_bench

#endif  // HALVEX_BENCH_HALVEX_LIBRARY_H
