// Control of the simulated OpenVR runtime: what its devices, roles and events
// are, how its next connection attempt ends, and what the client asked of it.
//
// The state lives in libsimvr, apart from the vrclient.so module the loader
// loads and unloads, so a script survives failed connection attempts. Every
// function here is safe to call from any thread.
#ifndef SIMVR_CONTROL_H
#define SIMVR_CONTROL_H

#include <openvr.h>
#include <simvr/export.h>
#include <simvr_device_state/device_state.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace simvr {

// The runtime serves kDeviceCount device slots, each holding a DeviceState
// (simvr_device_state/device_state.h).

// The event queue holds at most this many events waiting to be polled.
constexpr size_t kMaxPendingEvents = 1024;

// The system-interface methods the runtime serves: the first four to any
// client, the last two only outside strict mode; any other slot aborts.
enum class Method {
  GetDeviceToAbsoluteTrackingPose,
  GetTrackedDeviceIndexForControllerRole,
  GetTrackedDeviceClass,
  PollNextEventWithPose,
  IsTrackedDeviceConnected,
  GetStringTrackedDeviceProperty,
};

// One call on a system interface, with the arguments that matter for it.
struct Call {
  Method method;
  uint32_t connection;     // the connection whose interface served the call
  int32_t origin;          // pose and poll calls
  float predictedSeconds;  // pose calls
  uint32_t count;          // pose calls: number of records asked for
  uint32_t eventSize;      // poll calls: the event size the client passed
  uint32_t deviceIndex;    // class, connected and property calls
  int32_t role;            // role calls
  int32_t property;        // property calls
  uint32_t bufferSize;     // property calls
};

// One IVRClientCore::Init as the runtime saw it.
struct InitRecord {
  vr::EVRApplicationType applicationType;
  bool hasStartupInfo;
  std::string startupInfo;
  vr::EVRInitError result;
};

struct Counters {
  uint32_t init;
  uint32_t cleanup;
  uint32_t isInterfaceVersionValid;
  uint32_t getGenericInterface;
};

// A pose matrix with the given rotation part (row-major 3x3) and position.
SIMVR_API vr::HmdMatrix34_t poseMatrix(const float (&rotation)[3][3], float x, float y, float z);
// A connected device of that class at that pose.
SIMVR_API DeviceState deviceSlot(vr::ETrackedDeviceClass deviceClass, const vr::HmdMatrix34_t &pose,
                                 bool poseIsValid = true);

// --- Scripting ---------------------------------------------------------------

// Back to an empty room: no devices, no role held, no events, no animator,
// connections accepted with "IVRSystem_017" offered, logs cleared and off,
// counters cleared, every connection forgotten. Also puts the runtime under
// script control: from now on no scene is loaded at connection time.
SIMVR_API void reset();

// Gives up script control: from now on every connection loads its scene (the
// file named by HALVEX_SIM_SCENE, or the built-in default scene), as in a
// process that never called reset(). For tests of the scene loader.
SIMVR_API void releaseScriptControl();

// Strict mode: any system-interface slot but the four a tracking client uses
// (11, 18, 20, 30) stops the process with a message naming the slot, so a
// test proves that the library calls nothing else. Off by default, where
// slots 21 (IsTrackedDeviceConnected) and 27 (GetStringTrackedDeviceProperty)
// are served for tools. reset() leaves the mode as it is. A process that does
// not script the runtime turns it on with HALVEX_SIM_STRICT=1 in the
// environment when it connects.
SIMVR_API void setStrictMode(bool strict);

// What the next IVRClientCore::Init returns; none (0) accepts the connection.
SIMVR_API void setInitError(vr::EVRInitError error);
// Whether "IVRSystem_017" is offered to a connected client.
SIMVR_API void setOffersSystemInterface(bool offered);

// What a slot holds; setPose changes only its pose. An index of kDeviceCount
// and above throws std::out_of_range.
SIMVR_API void setSlot(uint32_t index, const DeviceState &slot);
SIMVR_API void setPose(uint32_t index, const vr::HmdMatrix34_t &pose);

// The serial number a device reports (Prop_SerialNumber_String); empty gives
// back the default one, "SIMVR-" and the two-digit index. A scene sets every
// slot's from the devices' labels when a connection starts.
SIMVR_API void setSerialNumber(uint32_t index, const std::string &serial);

// The device index answered for a role; k_unTrackedDeviceIndexInvalid when
// no device holds it.
SIMVR_API void setRole(vr::ETrackedControllerRole role, vr::TrackedDeviceIndex_t index);

// Queues an event and the pose delivered with it; one poll takes one. False,
// and nothing queued, when kMaxPendingEvents wait already.
SIMVR_API bool pushEvent(const vr::VREvent_t &event, const vr::TrackedDevicePose_t &pose);
SIMVR_API size_t pendingEvents();
SIMVR_API void clearEvents();

// Called before every system-interface call with the seconds since the
// serving connection began; a scene uses it to move its devices and to queue
// the events that are due. It runs under the state's lock and may call any
// function here, reset() and setAnimator() included: the call that runs it
// keeps it alive until it returns. An empty function removes it.
using Animator = std::function<void(double secondsSinceConnect)>;
SIMVR_API void setAnimator(Animator animator);

// --- Observation -------------------------------------------------------------

// The log of calls and of connection attempts. Off until switched on, and
// off again after reset(): a runtime serving a host for hours keeps nothing
// per call. Tests that read the log switch it on.
SIMVR_API void setCallLogging(bool enabled);
SIMVR_API std::vector<Call> calls();
SIMVR_API void clearCalls();
SIMVR_API std::vector<InitRecord> inits();

SIMVR_API Counters counters();

// Id of the connection that serves requests now (1 for the first successful
// Init, 2 for the next, ...); 0 when none does.
SIMVR_API uint32_t currentConnection();

}  // namespace simvr

#endif  // SIMVR_CONTROL_H
