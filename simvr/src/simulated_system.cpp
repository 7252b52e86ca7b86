#include "simulated_system.h"

#include "state.h"
#include "string_properties.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace simvr {
namespace {

[[noreturn]] void unsupportedSlot(int slot, const char *name, const char *why) {
  std::fprintf(stderr, "simulated OpenVR runtime: IVRSystem_017 slot %d (%s) was called%s\n", slot,
               name, why);
  std::fflush(stderr);
  std::abort();
}

[[noreturn]] void unsupportedSlot(int slot, const char *name) {
  unsupportedSlot(slot, name,
                  "; a tracking client uses only slots 11, 18, 20 and 30, a tool also 21 and 27");
}

// Slots served to tools, but not in strict mode.
void refuseWhenStrict(const State &s, const Connection &connection, int slot, const char *name) {
  if (s.strict || connection.strict) {
    unsupportedSlot(slot, name,
                    " in strict mode; a tracking client uses only slots 11, 18, 20 and 30");
  }
}

// Logs the call and lets the scene move first, as far as the call reads it.
void begin(State &s, const Connection &connection, const Call &call, Reads reads) {
  if (s.callLogging) s.calls.push_back(call);
  animate(s, connection, reads);
}

Call makeCall(Method method, const Connection &connection) {
  Call call{};
  call.method = method;
  call.connection = connection.id;
  return call;
}

}  // namespace

void SimulatedSystem::GetDeviceToAbsoluteTrackingPose(vr::ETrackingUniverseOrigin origin,
                                                      float predictedSeconds,
                                                      vr::TrackedDevicePose_t *poses,
                                                      uint32_t count) {
  State &s = state();
  Lock lock(s.lock);
  Call call = makeCall(Method::GetDeviceToAbsoluteTrackingPose, connection_);
  call.origin = origin;
  call.predictedSeconds = predictedSeconds;
  call.count = count;
  begin(s, connection_, call, Reads::Poses);
  for (uint32_t i = 0; i < count; ++i) {
    const DeviceState slot = i < kDeviceCount ? s.slots[i] : DeviceState{};
    vr::TrackedDevicePose_t pose{};
    pose.mDeviceToAbsoluteTracking = slot.pose;
    pose.eTrackingResult = vr::TrackingResult_Running_OK;
    pose.bPoseIsValid = slot.poseIsValid;
    pose.bDeviceIsConnected = slot.connected;
    poses[i] = pose;
  }
}

vr::TrackedDeviceIndex_t SimulatedSystem::GetTrackedDeviceIndexForControllerRole(
    vr::ETrackedControllerRole role) {
  State &s = state();
  Lock lock(s.lock);
  Call call = makeCall(Method::GetTrackedDeviceIndexForControllerRole, connection_);
  call.role = role;
  begin(s, connection_, call, Reads::Presence);
  if (role == vr::TrackedControllerRole_LeftHand) return s.leftHand;
  if (role == vr::TrackedControllerRole_RightHand) return s.rightHand;
  return vr::k_unTrackedDeviceIndexInvalid;
}

vr::ETrackedDeviceClass SimulatedSystem::GetTrackedDeviceClass(vr::TrackedDeviceIndex_t index) {
  State &s = state();
  Lock lock(s.lock);
  Call call = makeCall(Method::GetTrackedDeviceClass, connection_);
  call.deviceIndex = index;
  begin(s, connection_, call, Reads::Presence);
  return index < kDeviceCount ? s.slots[index].deviceClass : vr::TrackedDeviceClass_Invalid;
}

bool SimulatedSystem::PollNextEventWithPose(vr::ETrackingUniverseOrigin origin,
                                            vr::VREvent_t *event, uint32_t eventSize,
                                            vr::TrackedDevicePose_t *pose) {
  State &s = state();
  Lock lock(s.lock);
  Call call = makeCall(Method::PollNextEventWithPose, connection_);
  call.origin = origin;
  call.eventSize = eventSize;
  begin(s, connection_, call, Reads::Events);
  // A client built against another event layout gets nothing, as from a real
  // runtime: writing our record into its buffer would overrun it.
  if (s.events.empty() || eventSize != sizeof(vr::VREvent_t)) return false;
  std::memcpy(event, &s.events.frontEvent(), sizeof(vr::VREvent_t));
  if (pose != nullptr) *pose = s.events.frontPose();
  s.events.pop();
  return true;
}

bool SimulatedSystem::IsTrackedDeviceConnected(vr::TrackedDeviceIndex_t index) {
  State &s = state();
  Lock lock(s.lock);
  refuseWhenStrict(s, connection_, 21, "IsTrackedDeviceConnected");
  Call call = makeCall(Method::IsTrackedDeviceConnected, connection_);
  call.deviceIndex = index;
  begin(s, connection_, call, Reads::Presence);
  return index < kDeviceCount && s.slots[index].connected;
}

uint32_t SimulatedSystem::GetStringTrackedDeviceProperty(vr::TrackedDeviceIndex_t index,
                                                         vr::ETrackedDeviceProperty property,
                                                         char *value, uint32_t bufferSize,
                                                         vr::ETrackedPropertyError *error) {
  State &s = state();
  Lock lock(s.lock);
  refuseWhenStrict(s, connection_, 27, "GetStringTrackedDeviceProperty");
  Call call = makeCall(Method::GetStringTrackedDeviceProperty, connection_);
  call.deviceIndex = index;
  call.property = property;
  call.bufferSize = bufferSize;
  begin(s, connection_, call, Reads::Presence);
  return stringProperty(s, index, property, value, bufferSize, error);
}

#define SIMVR_UNSUPPORTED(slot, name) \
  void SimulatedSystem::unused##slot##_##name() { unsupportedSlot(1##slot - 100, #name); }

SIMVR_UNSUPPORTED(00, GetRecommendedRenderTargetSize)
SIMVR_UNSUPPORTED(01, GetProjectionMatrix)
SIMVR_UNSUPPORTED(02, GetProjectionRaw)
SIMVR_UNSUPPORTED(03, ComputeDistortion)
SIMVR_UNSUPPORTED(04, GetEyeToHeadTransform)
SIMVR_UNSUPPORTED(05, GetTimeSinceLastVsync)
SIMVR_UNSUPPORTED(06, GetD3D9AdapterIndex)
SIMVR_UNSUPPORTED(07, GetDXGIOutputInfo)
SIMVR_UNSUPPORTED(08, GetOutputDevice)
SIMVR_UNSUPPORTED(09, IsDisplayOnDesktop)
SIMVR_UNSUPPORTED(10, SetDisplayVisibility)
SIMVR_UNSUPPORTED(12, ResetSeatedZeroPose)
SIMVR_UNSUPPORTED(13, GetSeatedZeroPoseToStandingAbsoluteTrackingPose)
SIMVR_UNSUPPORTED(14, GetRawZeroPoseToStandingAbsoluteTrackingPose)
SIMVR_UNSUPPORTED(15, GetSortedTrackedDeviceIndicesOfClass)
SIMVR_UNSUPPORTED(16, GetTrackedDeviceActivityLevel)
SIMVR_UNSUPPORTED(17, ApplyTransform)
SIMVR_UNSUPPORTED(19, GetControllerRoleForTrackedDeviceIndex)
SIMVR_UNSUPPORTED(22, GetBoolTrackedDeviceProperty)
SIMVR_UNSUPPORTED(23, GetFloatTrackedDeviceProperty)
SIMVR_UNSUPPORTED(24, GetInt32TrackedDeviceProperty)
SIMVR_UNSUPPORTED(25, GetUint64TrackedDeviceProperty)
SIMVR_UNSUPPORTED(26, GetMatrix34TrackedDeviceProperty)
SIMVR_UNSUPPORTED(28, GetPropErrorNameFromEnum)
SIMVR_UNSUPPORTED(29, PollNextEvent)
SIMVR_UNSUPPORTED(31, GetEventTypeNameFromEnum)
SIMVR_UNSUPPORTED(32, GetHiddenAreaMesh)
SIMVR_UNSUPPORTED(33, GetControllerState)
SIMVR_UNSUPPORTED(34, GetControllerStateWithPose)
SIMVR_UNSUPPORTED(35, TriggerHapticPulse)
SIMVR_UNSUPPORTED(36, GetButtonIdNameFromEnum)
SIMVR_UNSUPPORTED(37, GetControllerAxisTypeNameFromEnum)
SIMVR_UNSUPPORTED(38, CaptureInputFocus)
SIMVR_UNSUPPORTED(39, ReleaseInputFocus)
SIMVR_UNSUPPORTED(40, IsInputFocusCapturedByAnotherProcess)
SIMVR_UNSUPPORTED(41, DriverDebugRequest)
SIMVR_UNSUPPORTED(42, PerformFirmwareUpdate)
SIMVR_UNSUPPORTED(43, AcknowledgeQuit_Exiting)
SIMVR_UNSUPPORTED(44, AcknowledgeQuit_UserPrompt)

#undef SIMVR_UNSUPPORTED

}  // namespace simvr
