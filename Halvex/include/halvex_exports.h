/* The sixteen exports of Halvex as one list, in the order halvex.h declares
 * them: one row per export, X(return type, name, (parameters)).
 *
 * A host that binds the library at run time expands the list with a macro of
 * its own instead of typing the names, e.g. a table of function pointers:
 *
 *   #define MEMBER(type, name, parameters) type(*name) parameters;
 *   struct HalvexFunctions { HALVEX_EXPORTS(MEMBER) } f;
 *   #define LOOK_UP(type, name, parameters) *(void **)&f.name = dlsym(library, #name);
 *   HALVEX_EXPORTS(LOOK_UP)
 *
 * The build makes the library's export table (the linker's version script,
 * the .def of Halvex.dll) from this list and checks that every row has
 * exactly the type halvex.h declares. Plain C99 as well as C++. */
#ifndef HALVEX_EXPORTS_H
#define HALVEX_EXPORTS_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

/* clang-format off */
#define HALVEX_EXPORTS(X) \
  X(int32_t, InitOpenVRConnection, (void)) \
  X(bool, IsOpenVRConnected, (void)) \
  X(double, GetTrackedObjectXPosition, (int32_t deviceIndex)) \
  X(double, GetTrackedObjectYPosition, (int32_t deviceIndex)) \
  X(double, GetTrackedObjectZPosition, (int32_t deviceIndex)) \
  X(double, GetTrackedObjectQuaternionW, (int32_t deviceIndex)) \
  X(double, GetTrackedObjectQuaternionX, (int32_t deviceIndex)) \
  X(double, GetTrackedObjectQuaternionY, (int32_t deviceIndex)) \
  X(double, GetTrackedObjectQuaternionZ, (int32_t deviceIndex)) \
  X(double *, GetTrackedObjectPose, (int32_t deviceIndex)) \
  X(uint32_t, GetLeftControllerIndex, (void)) \
  X(uint32_t, GetRightControllerIndex, (void)) \
  X(uint32_t, GetNumberOfGenericTrackers, (void)) \
  X(uint32_t, GetGenericTrackerIndex, (int32_t n)) \
  X(uint32_t, GetCurrentHighestGenericTrackerIndex, (void)) \
  X(double *, GetControllerPositionAtTriggerPress, (void))
/* clang-format on */

#endif /* HALVEX_EXPORTS_H */
