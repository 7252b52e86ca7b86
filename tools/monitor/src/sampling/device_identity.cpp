#include <monitor/device_identity.h>

#include <openvr_names/device_class_names.h>
#include <recording_format/replay_limits.h>
#include <simvr_device_state/device_state.h>
#include <string.h>

#include "platform/openvr_loader.h"
#include "sampling/init_error_text.h"

namespace monitor {

std::optional<RuntimeIdentity> RuntimeIdentity::attach(std::string &error) {
  const GenericInterfaceFunction genericInterface = loaderGenericInterface();
  if (genericInterface == nullptr) {
    error = "the OpenVR loader is not loaded";
    return std::nullopt;
  }
  vr::EVRInitError status = vr::VRInitError_None;
  void *system = genericInterface(vr::IVRSystem_Version, &status);
  if (system == nullptr) {
    if (status == vr::VRInitError_None) status = vr::VRInitError_Init_InterfaceNotFound;
    error = std::string("the loader gives no ") + vr::IVRSystem_Version +
            " interface: " + initErrorName(status) + " (" + std::to_string(status) + ")";
    return std::nullopt;
  }
  return RuntimeIdentity(static_cast<vr::IVRSystem *>(system));
}

bool RuntimeIdentity::connected(uint32_t index) const {
  return system_->IsTrackedDeviceConnected(index);
}

void RuntimeIdentity::poses(vr::TrackedDevicePose_t (&out)[vr::k_unMaxTrackedDeviceCount]) const {
  for (vr::TrackedDevicePose_t &pose : out) pose = vr::TrackedDevicePose_t{};
  system_->GetDeviceToAbsoluteTrackingPose(vr::TrackingUniverseStanding, 0.0f, out,
                                           vr::k_unMaxTrackedDeviceCount);
}

std::string RuntimeIdentity::stringProperty(uint32_t index,
                                            vr::ETrackedDeviceProperty property) const {
  // Most values fit the first buffer; a longer one is asked for again at the
  // size the runtime names, which never exceeds the interface's maximum.
  char small[128];
  vr::ETrackedPropertyError error = vr::TrackedProp_Success;
  const uint32_t needed =
      system_->GetStringTrackedDeviceProperty(index, property, small, sizeof small, &error);
  if (error == vr::TrackedProp_Success && needed > 0 && needed <= sizeof small) {
    return std::string(small, strnlen(small, sizeof small));
  }
  if (error != vr::TrackedProp_BufferTooSmall || needed > vr::k_unMaxPropertyStringSize) return {};
  std::string value(needed, '\0');
  system_->GetStringTrackedDeviceProperty(index, property, value.data(), needed, &error);
  if (error != vr::TrackedProp_Success) return {};
  value.resize(strnlen(value.data(), value.size()));
  return value;
}

std::string RuntimeIdentity::serial(uint32_t index) const {
  return stringProperty(index, vr::Prop_SerialNumber_String);
}

DeviceIdentity RuntimeIdentity::device(uint32_t index) const {
  return DeviceIdentity{index, system_->GetTrackedDeviceClass(index), serial(index),
                        stringProperty(index, vr::Prop_ModelNumber_String)};
}

std::vector<DeviceIdentity> RuntimeIdentity::connectedDevices() const {
  std::vector<DeviceIdentity> devices;
  for (uint32_t index = 0; index < simvr::kDeviceCount; ++index) {
    if (connected(index)) devices.push_back(device(index));
  }
  return devices;
}

std::string sceneLabel(const std::string &serial) {
  std::string label = serial.substr(0, replay_limits::kMaxLabelLength);
  for (char &c : label) {
    if (c < 0x21 || c > 0x7e) c = '_';
  }
  return label;
}

std::string deviceClassName(int32_t deviceClass) {
  if (deviceClass == vr::TrackedDeviceClass_Invalid) return "invalid";
  const char *name = vr_device_class::nameOf(deviceClass);
  return name != nullptr ? name : std::to_string(deviceClass);
}

}  // namespace monitor
