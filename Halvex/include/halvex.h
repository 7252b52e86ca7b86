/* Halvex: the state of a VR tracking system, read from the OpenVR runtime
 * (system interface "IVRSystem_017") through sixteen plain C functions.
 *
 * Positions are metres in the runtime's standing tracking space, y up. Device
 * indices 0 to 63 address a device slot. Every query asks the runtime afresh;
 * without a connection each answers as a runtime with no devices and no events
 * would. Call InitOpenVRConnection first, and never while another call into
 * the library runs. This header is plain C99 as well as C++. For hosts that
 * bind the library at run time, halvex_exports.h lists the same sixteen as one
 * X-macro (the build checks that the two agree). */
#ifndef HALVEX_H
#define HALVEX_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

/* The version of this header and of the library it declares; the build, the
 * CMake and pkg-config packages, the Python package and the Debian package all
 * take theirs from here. The major version changes only when an export does. */
#define HALVEX_VERSION_MAJOR 1
#define HALVEX_VERSION_MINOR 0
#define HALVEX_VERSION_PATCH 0

#if defined(_WIN32)
#if defined(HALVEX_BUILDING_LIBRARY)
#define HALVEX_API __declspec(dllexport)
#else
#define HALVEX_API __declspec(dllimport)
#endif
#else
#define HALVEX_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Connects to the runtime as a background application. Returns the
 * vr::EVRInitError of the attempt: 0 on success, 100 when no runtime is
 * installed (then nothing is attempted and IsOpenVRConnected is unchanged). */
HALVEX_API int32_t InitOpenVRConnection(void);

/* True when the last connection attempt succeeded; false before any attempt. */
HALVEX_API bool IsOpenVRConnected(void);

/* Position x, y or z in metres of the device at index 0..63; 0.0 outside. */
HALVEX_API double GetTrackedObjectXPosition(int32_t deviceIndex);
HALVEX_API double GetTrackedObjectYPosition(int32_t deviceIndex);
HALVEX_API double GetTrackedObjectZPosition(int32_t deviceIndex);

/* Orientation quaternion component w, x, y or z of the device (w >= 0);
 * 0.5 each for an index outside 0..63, as for an all-zero rotation. */
HALVEX_API double GetTrackedObjectQuaternionW(int32_t deviceIndex);
HALVEX_API double GetTrackedObjectQuaternionX(int32_t deviceIndex);
HALVEX_API double GetTrackedObjectQuaternionY(int32_t deviceIndex);
HALVEX_API double GetTrackedObjectQuaternionZ(int32_t deviceIndex);

/* The device's 3x4 pose matrix as 12 doubles, row-major (element 4*r + c);
 * 12 zeros for an index outside 0..63.
 * The pointer is the library's one buffer, the same on every call: read 12
 * values, valid until the next call; never free it; one caller at a time. */
HALVEX_API double *GetTrackedObjectPose(int32_t deviceIndex);

/* Device index holding the left or right hand role, as the runtime answers it:
 * 0xFFFFFFFF (vr::k_unTrackedDeviceIndexInvalid) when no device holds it. */
HALVEX_API uint32_t GetLeftControllerIndex(void);
HALVEX_API uint32_t GetRightControllerIndex(void);

/* Number of generic trackers with a valid pose, 0 to 64. */
HALVEX_API uint32_t GetNumberOfGenericTrackers(void);

/* Device index of the n-th (from 0) generic tracker with a valid pose in
 * ascending index order; 0 when there is none. */
HALVEX_API uint32_t GetGenericTrackerIndex(int32_t n);

/* Device index of the generic tracker with the largest y above 0.0; 0 when
 * none is above 0.0. */
HALVEX_API uint32_t GetCurrentHighestGenericTrackerIndex(void);

/* Takes one event off the queue: x, y, z of the device if it was a trigger
 * press, else three zeros. A new array on every call, never null.
 * The caller releases it with free(). */
HALVEX_API double *GetControllerPositionAtTriggerPress(void);

#ifdef __cplusplus
}
#endif

#endif /* HALVEX_H */
