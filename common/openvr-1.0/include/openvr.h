// The OpenVR 1.0.x client interface that Halvex speaks: system interface
// "IVRSystem_017" (SDK releases 1.0.10 and 1.0.11), declared from its binary
// layout: type sizes, field offsets, enum values and method slots. Only what
// Halvex, its simulated runtime and its tools use is declared in full; the
// other slots of the method tables keep their places under placeholder names.
//
// Building against an official 1.0.x SDK header instead: configure with
// -DHALVEX_OPENVR_INCLUDE_DIR=<dir holding that openvr.h>.
#ifndef HALVEX_OPENVR_1_0_H
#define HALVEX_OPENVR_1_0_H

#include <stddef.h>
#include <stdint.h>
#include <atomic>

#if defined(_WIN32)
#define VR_CALLTYPE __cdecl
#if defined(HALVEX_OPENVR_LOADER_EXPORTS)
// Only in a build of a loader, the DLL that defines the exports below.
#define VR_IMPORT extern "C" __declspec(dllexport)
#else
#define VR_IMPORT extern "C" __declspec(dllimport)
#endif
#else
#define VR_CALLTYPE
#define VR_IMPORT extern "C"
#endif

namespace vr {

#pragma pack(push, 8)

// The enums are 32-bit, as in the SDK. A fixed underlying type keeps every
// value a runtime may send (newer errors, classes, events) a valid value here.

typedef uint32_t TrackedDeviceIndex_t;

static const uint32_t k_unMaxTrackedDeviceCount = 64;
static const uint32_t k_unTrackedDeviceIndexInvalid = 0xFFFFFFFF;
static const uint32_t k_unTrackedDeviceIndex_Hmd = 0;

// Every string property fits in this many bytes, NUL included.
static const uint32_t k_unMaxPropertyStringSize = 32 * 1024;

enum EVRApplicationType : int32_t {
  VRApplication_Other = 0,
  VRApplication_Scene = 1,
  VRApplication_Overlay = 2,
  VRApplication_Background = 3,
  VRApplication_Utility = 4,
};

enum ETrackingUniverseOrigin : int32_t {
  TrackingUniverseSeated = 0,
  TrackingUniverseStanding = 1,
  TrackingUniverseRawAndUncalibrated = 2,
};

enum ETrackedDeviceClass : int32_t {
  TrackedDeviceClass_Invalid = 0,
  TrackedDeviceClass_HMD = 1,
  TrackedDeviceClass_Controller = 2,
  TrackedDeviceClass_GenericTracker = 3,
  TrackedDeviceClass_TrackingReference = 4,
  TrackedDeviceClass_DisplayRedirect = 5,
};

enum ETrackedControllerRole : int32_t {
  TrackedControllerRole_Invalid = 0,
  TrackedControllerRole_LeftHand = 1,
  TrackedControllerRole_RightHand = 2,
};

// The string properties a tool reads to tell devices apart.
enum ETrackedDeviceProperty : int32_t {
  Prop_Invalid = 0,
  Prop_TrackingSystemName_String = 1000,
  Prop_ModelNumber_String = 1001,
  Prop_SerialNumber_String = 1002,
  Prop_RenderModelName_String = 1003,
  Prop_ManufacturerName_String = 1005,
};

enum ETrackedPropertyError : int32_t {
  TrackedProp_Success = 0,
  TrackedProp_WrongDataType = 1,
  TrackedProp_WrongDeviceClass = 2,
  TrackedProp_BufferTooSmall = 3,
  TrackedProp_UnknownProperty = 4,
  TrackedProp_InvalidDevice = 5,
  TrackedProp_CouldNotContactServer = 6,
  TrackedProp_ValueNotProvidedByDevice = 7,
  TrackedProp_StringExceedsMaximumLength = 8,
  TrackedProp_NotYetAvailable = 9,
  TrackedProp_PermissionDenied = 10,
  TrackedProp_InvalidOperation = 11,
  TrackedProp_CannotWriteToWildcards = 12,
};

enum ETrackingResult : int32_t {
  TrackingResult_Running_OK = 200,
};

enum EVREventType : int32_t {
  VREvent_None = 0,
  VREvent_ButtonPress = 200,
  VREvent_ButtonUnpress = 201,
  VREvent_ButtonTouch = 202,
  VREvent_ButtonUntouch = 203,
};

enum EVRButtonId : int32_t {
  k_EButton_System = 0,
  k_EButton_ApplicationMenu = 1,
  k_EButton_Grip = 2,
  k_EButton_A = 7,
  k_EButton_Axis0 = 32,
  k_EButton_Axis1 = 33,
  k_EButton_SteamVR_Touchpad = k_EButton_Axis0,
  k_EButton_SteamVR_Trigger = k_EButton_Axis1,
};

enum EVRInitError : int32_t {
  VRInitError_None = 0,
  VRInitError_Unknown = 1,
  VRInitError_Init_InstallationNotFound = 100,
  VRInitError_Init_InstallationCorrupt = 101,
  VRInitError_Init_VRClientDLLNotFound = 102,
  VRInitError_Init_FactoryNotFound = 104,
  VRInitError_Init_InterfaceNotFound = 105,
  VRInitError_Init_HmdNotFound = 108,
  VRInitError_Init_NotInitialized = 109,
  VRInitError_Init_PathRegistryNotFound = 110,
  VRInitError_Init_NoServerForBackgroundApp = 121,
};

struct HmdMatrix34_t {
  float m[3][4];
};

struct HmdVector3_t {
  float v[3];
};

struct TrackedDevicePose_t {
  HmdMatrix34_t mDeviceToAbsoluteTracking;
  HmdVector3_t vVelocity;
  HmdVector3_t vAngularVelocity;
  ETrackingResult eTrackingResult;
  bool bPoseIsValid;
  bool bDeviceIsConnected;
};

struct VREvent_Controller_t {
  uint32_t button;
};

// Stands for the union members Halvex never reads; some of them hold
// uint64_t, which gives the union its size and 8-byte alignment.
struct VREvent_Reserved_t {
  uint64_t reserved0;
  uint64_t reserved1;
  uint64_t reserved2;
};

typedef union {
  VREvent_Reserved_t reserved;
  VREvent_Controller_t controller;
} VREvent_Data_t;

#pragma pack(pop)

// The SDK declares the event under 4-byte packing on Linux and macOS (kept for
// compatibility), so there `data` starts at 12 and the record is 36 bytes.
#if defined(__linux__) || defined(__APPLE__)
#pragma pack(push, 4)
#else
#pragma pack(push, 8)
#endif

struct VREvent_t {
  uint32_t eventType;
  TrackedDeviceIndex_t trackedDeviceIndex;
  float eventAgeSeconds;
  VREvent_Data_t data;
};

#pragma pack(pop)

static const char *const IVRSystem_Version = "IVRSystem_017";
static const char *const IVRClientCore_Version = "IVRClientCore_003";

// "IVRSystem_017". Slot order is the binary contract. The library calls slots
// 11, 18, 20 and 30; tools also call 21 and 27 to tell devices apart. The
// methods nobody here calls carry placeholder names and signatures, which
// leaves their slots in place without declaring types nobody here uses.
class IVRSystem {
 public:
  virtual void unused00_GetRecommendedRenderTargetSize() = 0;
  virtual void unused01_GetProjectionMatrix() = 0;
  virtual void unused02_GetProjectionRaw() = 0;
  virtual void unused03_ComputeDistortion() = 0;
  virtual void unused04_GetEyeToHeadTransform() = 0;
  virtual void unused05_GetTimeSinceLastVsync() = 0;
  virtual void unused06_GetD3D9AdapterIndex() = 0;
  virtual void unused07_GetDXGIOutputInfo() = 0;
  virtual void unused08_GetOutputDevice() = 0;
  virtual void unused09_IsDisplayOnDesktop() = 0;
  virtual void unused10_SetDisplayVisibility() = 0;
  virtual void GetDeviceToAbsoluteTrackingPose(ETrackingUniverseOrigin origin,
                                               float predictedSeconds, TrackedDevicePose_t *poses,
                                               uint32_t count) = 0;
  virtual void unused12_ResetSeatedZeroPose() = 0;
  virtual void unused13_GetSeatedZeroPoseToStandingAbsoluteTrackingPose() = 0;
  virtual void unused14_GetRawZeroPoseToStandingAbsoluteTrackingPose() = 0;
  virtual void unused15_GetSortedTrackedDeviceIndicesOfClass() = 0;
  virtual void unused16_GetTrackedDeviceActivityLevel() = 0;
  virtual void unused17_ApplyTransform() = 0;
  virtual TrackedDeviceIndex_t GetTrackedDeviceIndexForControllerRole(
      ETrackedControllerRole role) = 0;
  virtual void unused19_GetControllerRoleForTrackedDeviceIndex() = 0;
  virtual ETrackedDeviceClass GetTrackedDeviceClass(TrackedDeviceIndex_t deviceIndex) = 0;
  virtual bool IsTrackedDeviceConnected(TrackedDeviceIndex_t deviceIndex) = 0;
  virtual void unused22_GetBoolTrackedDeviceProperty() = 0;
  virtual void unused23_GetFloatTrackedDeviceProperty() = 0;
  virtual void unused24_GetInt32TrackedDeviceProperty() = 0;
  virtual void unused25_GetUint64TrackedDeviceProperty() = 0;
  virtual void unused26_GetMatrix34TrackedDeviceProperty() = 0;
  // Returns the bytes the value needs, NUL included (0 for an invalid device
  // or a property that is not a string); copies it into value only when it
  // fits in bufferSize bytes. error may be null.
  virtual uint32_t GetStringTrackedDeviceProperty(TrackedDeviceIndex_t deviceIndex,
                                                  ETrackedDeviceProperty property, char *value,
                                                  uint32_t bufferSize,
                                                  ETrackedPropertyError *error) = 0;
  virtual void unused28_GetPropErrorNameFromEnum() = 0;
  virtual void unused29_PollNextEvent() = 0;
  virtual bool PollNextEventWithPose(ETrackingUniverseOrigin origin, VREvent_t *event,
                                     uint32_t eventSize, TrackedDevicePose_t *pose) = 0;
  virtual void unused31_GetEventTypeNameFromEnum() = 0;
  virtual void unused32_GetHiddenAreaMesh() = 0;
  virtual void unused33_GetControllerState() = 0;
  virtual void unused34_GetControllerStateWithPose() = 0;
  virtual void unused35_TriggerHapticPulse() = 0;
  virtual void unused36_GetButtonIdNameFromEnum() = 0;
  virtual void unused37_GetControllerAxisTypeNameFromEnum() = 0;
  virtual void unused38_CaptureInputFocus() = 0;
  virtual void unused39_ReleaseInputFocus() = 0;
  virtual void unused40_IsInputFocusCapturedByAnotherProcess() = 0;
  virtual void unused41_DriverDebugRequest() = 0;
  virtual void unused42_PerformFirmwareUpdate() = 0;
  virtual void unused43_AcknowledgeQuit_Exiting() = 0;
  virtual void unused44_AcknowledgeQuit_UserPrompt() = 0;
};

// "IVRClientCore_003": what the loader asks a runtime's vrclient module for.
class IVRClientCore {
 public:
  virtual EVRInitError Init(EVRApplicationType applicationType, const char *startupInfo) = 0;
  virtual void Cleanup() = 0;
  virtual EVRInitError IsInterfaceVersionValid(const char *interfaceVersion) = 0;
  virtual void *GetGenericInterface(const char *interfaceVersion, EVRInitError *error) = 0;
  virtual bool BIsHmdPresent() = 0;
  virtual const char *GetEnglishStringForHmdError(EVRInitError error) = 0;
  virtual const char *GetIDForVRInitError(EVRInitError error) = 0;
};

// The loader's C exports (libopenvr_api); C linkage keeps their names plain
// although they are declared in the namespace.
VR_IMPORT bool VR_CALLTYPE VR_IsRuntimeInstalled();
VR_IMPORT uint32_t VR_CALLTYPE VR_InitInternal2(EVRInitError *error,
                                                EVRApplicationType applicationType,
                                                const char *startupInfo);
VR_IMPORT void VR_CALLTYPE VR_ShutdownInternal();
VR_IMPORT bool VR_CALLTYPE VR_IsInterfaceVersionValid(const char *interfaceVersion);
VR_IMPORT void *VR_CALLTYPE VR_GetGenericInterface(const char *interfaceVersion,
                                                   EVRInitError *error);
VR_IMPORT uint32_t VR_CALLTYPE VR_GetInitToken();
VR_IMPORT const char *VR_CALLTYPE VR_GetVRInitErrorAsSymbol(EVRInitError error);
VR_IMPORT const char *VR_CALLTYPE VR_GetVRInitErrorAsEnglishDescription(EVRInitError error);

// One cache per module that includes this header: the token of the connection
// it belongs to and that connection's system interface. Both are atomics, as
// queries on several threads may find the token out of date at once and
// refresh it together. Constant-initialised, so loading a module runs
// nothing; hidden so that two modules never share it.
struct OpenVRModuleCache {
  std::atomic<uint32_t> token{0};
  std::atomic<IVRSystem *> system{nullptr};
};

#if defined(_WIN32)
inline OpenVRModuleCache g_openVRModuleCache;
#else
__attribute__((visibility("hidden"))) inline OpenVRModuleCache g_openVRModuleCache;
#endif

// The system interface of the current connection; null when there is none.
// A cache that belongs to an earlier connection is refreshed first. The
// interface is stored before its token (release) and read after it
// (acquire, a plain load on x86-64), so a token read always comes with its
// interface, never an earlier connection's.
inline IVRSystem *VRSystem() {
  OpenVRModuleCache &cache = g_openVRModuleCache;
  const uint32_t token = VR_GetInitToken();
  if (cache.token.load(std::memory_order_acquire) == token) {
    if (IVRSystem *system = cache.system.load(std::memory_order_relaxed)) return system;
  }
  EVRInitError error = VRInitError_None;
  auto *system = static_cast<IVRSystem *>(VR_GetGenericInterface(IVRSystem_Version, &error));
  // With no connection and a current token there is nothing to write, and
  // overlapping queries only read.
  if (system != nullptr || cache.token.load(std::memory_order_relaxed) != token) {
    cache.system.store(system, std::memory_order_relaxed);
    cache.token.store(token, std::memory_order_release);
  }
  return system;
}

inline void VR_Shutdown() { VR_ShutdownInternal(); }

inline IVRSystem *VR_Init(EVRInitError *error, EVRApplicationType applicationType,
                          const char *startupInfo = nullptr) {
  OpenVRModuleCache &cache = g_openVRModuleCache;
  EVRInitError result = VRInitError_None;
  const uint32_t token = VR_InitInternal2(&result, applicationType, startupInfo);
  cache.system.store(nullptr, std::memory_order_relaxed);
  cache.token.store(token, std::memory_order_release);

  IVRSystem *system = nullptr;
  if (result == VRInitError_None) {
    if (VR_IsInterfaceVersionValid(IVRSystem_Version)) {
      system = VRSystem();
    } else {
      VR_ShutdownInternal();
      result = VRInitError_Init_InterfaceNotFound;
    }
  }
  if (error != nullptr) *error = result;
  return system;
}

}  // namespace vr

#endif  // HALVEX_OPENVR_1_0_H
