// The simulated "IVRSystem_017": the four methods a tracking client uses are
// served from the shared state, and so are the two a tool uses to tell devices
// apart (connected state, string properties) unless the runtime is in strict
// mode; every other slot names itself and aborts, so a call that lands in the
// wrong slot can never pass silently.
#ifndef SIMVR_SIMULATED_SYSTEM_H
#define SIMVR_SIMULATED_SYSTEM_H

#include <openvr.h>

#include <cstdint>

namespace simvr {

struct Connection;

class SimulatedSystem final : public vr::IVRSystem {
 public:
  explicit SimulatedSystem(Connection &connection) : connection_(connection) {}

  void GetDeviceToAbsoluteTrackingPose(vr::ETrackingUniverseOrigin origin, float predictedSeconds,
                                       vr::TrackedDevicePose_t *poses, uint32_t count) override;
  vr::TrackedDeviceIndex_t GetTrackedDeviceIndexForControllerRole(
      vr::ETrackedControllerRole role) override;
  vr::ETrackedDeviceClass GetTrackedDeviceClass(vr::TrackedDeviceIndex_t index) override;
  bool PollNextEventWithPose(vr::ETrackingUniverseOrigin origin, vr::VREvent_t *event,
                             uint32_t eventSize, vr::TrackedDevicePose_t *pose) override;
  bool IsTrackedDeviceConnected(vr::TrackedDeviceIndex_t index) override;
  uint32_t GetStringTrackedDeviceProperty(vr::TrackedDeviceIndex_t index,
                                          vr::ETrackedDeviceProperty property, char *value,
                                          uint32_t bufferSize,
                                          vr::ETrackedPropertyError *error) override;

  void unused00_GetRecommendedRenderTargetSize() override;
  void unused01_GetProjectionMatrix() override;
  void unused02_GetProjectionRaw() override;
  void unused03_ComputeDistortion() override;
  void unused04_GetEyeToHeadTransform() override;
  void unused05_GetTimeSinceLastVsync() override;
  void unused06_GetD3D9AdapterIndex() override;
  void unused07_GetDXGIOutputInfo() override;
  void unused08_GetOutputDevice() override;
  void unused09_IsDisplayOnDesktop() override;
  void unused10_SetDisplayVisibility() override;
  void unused12_ResetSeatedZeroPose() override;
  void unused13_GetSeatedZeroPoseToStandingAbsoluteTrackingPose() override;
  void unused14_GetRawZeroPoseToStandingAbsoluteTrackingPose() override;
  void unused15_GetSortedTrackedDeviceIndicesOfClass() override;
  void unused16_GetTrackedDeviceActivityLevel() override;
  void unused17_ApplyTransform() override;
  void unused19_GetControllerRoleForTrackedDeviceIndex() override;
  void unused22_GetBoolTrackedDeviceProperty() override;
  void unused23_GetFloatTrackedDeviceProperty() override;
  void unused24_GetInt32TrackedDeviceProperty() override;
  void unused25_GetUint64TrackedDeviceProperty() override;
  void unused26_GetMatrix34TrackedDeviceProperty() override;
  void unused28_GetPropErrorNameFromEnum() override;
  void unused29_PollNextEvent() override;
  void unused31_GetEventTypeNameFromEnum() override;
  void unused32_GetHiddenAreaMesh() override;
  void unused33_GetControllerState() override;
  void unused34_GetControllerStateWithPose() override;
  void unused35_TriggerHapticPulse() override;
  void unused36_GetButtonIdNameFromEnum() override;
  void unused37_GetControllerAxisTypeNameFromEnum() override;
  void unused38_CaptureInputFocus() override;
  void unused39_ReleaseInputFocus() override;
  void unused40_IsInputFocusCapturedByAnotherProcess() override;
  void unused41_DriverDebugRequest() override;
  void unused42_PerformFirmwareUpdate() override;
  void unused43_AcknowledgeQuit_Exiting() override;
  void unused44_AcknowledgeQuit_UserPrompt() override;

 private:
  Connection &connection_;
};

}  // namespace simvr

#endif  // SIMVR_SIMULATED_SYSTEM_H
