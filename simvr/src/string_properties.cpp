#include "string_properties.h"

#include <cstring>
#include <string_view>

namespace simvr {
namespace {

constexpr std::string_view kManufacturer = "Halvex";

std::string_view modelOf(vr::ETrackedDeviceClass deviceClass) {
  switch (deviceClass) {
    case vr::TrackedDeviceClass_HMD:
      return "Simulated Headset";
    case vr::TrackedDeviceClass_Controller:
      return "Simulated Controller";
    case vr::TrackedDeviceClass_GenericTracker:
      return "Simulated Tracker";
    case vr::TrackedDeviceClass_TrackingReference:
      return "Simulated Base Station";
    default:
      return "Simulated Device";
  }
}

}  // namespace

uint32_t stringProperty(const State &s, vr::TrackedDeviceIndex_t index,
                        vr::ETrackedDeviceProperty property, char *value, uint32_t bufferSize,
                        vr::ETrackedPropertyError *error) {
  vr::ETrackedPropertyError result = vr::TrackedProp_Success;
  char defaultSerial[] = "SIMVR-00";
  std::string_view text;
  if (index >= kDeviceCount || !s.slots[index].connected) {
    result = vr::TrackedProp_InvalidDevice;
  } else if (property == vr::Prop_SerialNumber_String) {
    text = s.serialNumbers[index];
    if (text.empty()) {
      defaultSerial[6] = static_cast<char>('0' + index / 10);
      defaultSerial[7] = static_cast<char>('0' + index % 10);
      text = defaultSerial;
    }
  } else if (property == vr::Prop_ModelNumber_String) {
    text = modelOf(s.slots[index].deviceClass);
  } else if (property == vr::Prop_ManufacturerName_String) {
    text = kManufacturer;
  } else {
    result = vr::TrackedProp_UnknownProperty;
  }

  uint32_t needed = 0;
  if (result == vr::TrackedProp_Success) {
    needed = static_cast<uint32_t>(text.size() + 1);
    if (value == nullptr || bufferSize < needed) {
      result = vr::TrackedProp_BufferTooSmall;
    } else {
      std::memcpy(value, text.data(), text.size());
      value[text.size()] = '\0';
    }
  }
  if (error != nullptr) *error = result;
  return needed;
}

}  // namespace simvr
