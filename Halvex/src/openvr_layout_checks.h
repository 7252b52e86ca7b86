// The binary layout Halvex relies on, checked against whichever openvr.h the
// build uses (the project's own or an official 1.0.x SDK header).
#ifndef HALVEX_OPENVR_LAYOUT_CHECKS_H
#define HALVEX_OPENVR_LAYOUT_CHECKS_H

#include <openvr.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace halvex {
namespace layout_checks {

static_assert(sizeof(vr::TrackedDeviceIndex_t) == 4, "device index is 32-bit");
static_assert(sizeof(vr::ETrackingUniverseOrigin) == 4 && sizeof(vr::ETrackedDeviceClass) == 4 &&
                  sizeof(vr::ETrackedControllerRole) == 4 && sizeof(vr::EVRInitError) == 4 &&
                  sizeof(vr::ETrackingResult) == 4,
              "enums are 32-bit");
static_assert(vr::k_unMaxTrackedDeviceCount == 64, "64 device slots");
static_assert(vr::k_unTrackedDeviceIndexInvalid == 0xFFFFFFFFu, "invalid device index");

static_assert(std::is_standard_layout<vr::HmdMatrix34_t>::value, "plain matrix");
static_assert(sizeof(vr::HmdMatrix34_t) == 48, "3x4 floats");
static_assert(sizeof(vr::HmdVector3_t) == 12, "3 floats");

static_assert(std::is_standard_layout<vr::TrackedDevicePose_t>::value, "plain pose record");
static_assert(sizeof(vr::TrackedDevicePose_t) == 80, "pose record size");
static_assert(offsetof(vr::TrackedDevicePose_t, mDeviceToAbsoluteTracking) == 0, "pose matrix");
static_assert(offsetof(vr::TrackedDevicePose_t, vVelocity) == 48, "velocity");
static_assert(offsetof(vr::TrackedDevicePose_t, vAngularVelocity) == 60, "angular velocity");
static_assert(offsetof(vr::TrackedDevicePose_t, eTrackingResult) == 72, "tracking result");
static_assert(offsetof(vr::TrackedDevicePose_t, bPoseIsValid) == 76, "pose validity");
static_assert(offsetof(vr::TrackedDevicePose_t, bDeviceIsConnected) == 77, "connected flag");

static_assert(sizeof(vr::VREvent_Controller_t) == 4, "controller event data");
static_assert(sizeof(vr::VREvent_Data_t) == 24 && alignof(vr::VREvent_Data_t) == 8,
              "event data union");

static_assert(std::is_standard_layout<vr::VREvent_t>::value, "plain event record");
static_assert(offsetof(vr::VREvent_t, eventType) == 0, "event type");
static_assert(offsetof(vr::VREvent_t, trackedDeviceIndex) == 4, "event device");
static_assert(offsetof(vr::VREvent_t, eventAgeSeconds) == 8, "event age");
#if defined(_WIN32)
static_assert(offsetof(vr::VREvent_t, data) == 16, "event data, 8-byte packing on Windows");
static_assert(sizeof(vr::VREvent_t) == 40, "event record on Windows");
#else
static_assert(offsetof(vr::VREvent_t, data) == 12, "event data, 4-byte packing on Linux/macOS");
static_assert(sizeof(vr::VREvent_t) == 36, "event record on Linux/macOS");
#endif

static_assert(vr::VRApplication_Background == 3, "application type");
static_assert(vr::TrackingUniverseStanding == 1, "standing universe");
static_assert(vr::TrackedDeviceClass_GenericTracker == 3, "generic tracker class");
static_assert(vr::TrackedControllerRole_LeftHand == 1 && vr::TrackedControllerRole_RightHand == 2,
              "hand roles");
static_assert(vr::VREvent_ButtonPress == 200, "button press event");
static_assert(vr::k_EButton_SteamVR_Trigger == 33, "trigger button");
static_assert(vr::VRInitError_None == 0 && vr::VRInitError_Init_InstallationNotFound == 100 &&
                  vr::VRInitError_Init_InterfaceNotFound == 105,
              "init errors");

}  // namespace layout_checks
}  // namespace halvex

#endif  // HALVEX_OPENVR_LAYOUT_CHECKS_H
