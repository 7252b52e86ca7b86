// Which device is which: the class, serial number and model of a device slot,
// asked of the runtime on the connection the library made. The library's
// exports give indices only; the monitor reaches that connection's system
// interface through the OpenVR loader, one instance in the process, and calls
// slots 11, 20, 21 and 27 itself. It never reaches into the library.
#ifndef HALVEX_MONITOR_DEVICE_IDENTITY_H
#define HALVEX_MONITOR_DEVICE_IDENTITY_H

#include <openvr.h>

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace monitor {

struct DeviceIdentity {
  uint32_t index;
  int32_t deviceClass;  // as the runtime answers, also values without a name here
  std::string serial;   // empty when the runtime gives none
  std::string model;
};

class RuntimeIdentity {
 public:
  // The system interface of the loader's current connection. Nothing, with
  // `error` set, when the loader holds no connection (as with a stand-in for
  // libHalvex that never reached it) or the runtime offers no "IVRSystem_017".
  static std::optional<RuntimeIdentity> attach(std::string &error);

  bool connected(uint32_t index) const;
  DeviceIdentity device(uint32_t index) const;
  std::string serial(uint32_t index) const;
  // Every slot with a connected device, in index order.
  std::vector<DeviceIdentity> connectedDevices() const;
  // One pose snapshot of all 64 slots, as the library takes its own.
  void poses(vr::TrackedDevicePose_t (&out)[vr::k_unMaxTrackedDeviceCount]) const;

 private:
  explicit RuntimeIdentity(vr::IVRSystem *system) : system_(system) {}
  std::string stringProperty(uint32_t index, vr::ETrackedDeviceProperty property) const;

  vr::IVRSystem *system_;
};

// A serial as a scene `label` (1 to 64 printable ASCII characters without
// spaces): other bytes become '_', and it is cut to 64. Empty for an empty serial.
std::string sceneLabel(const std::string &serial);

// The scene's name for a class ("hmd", "generic_tracker", ...); "invalid" for
// TrackedDeviceClass_Invalid, the number for a class without a name.
std::string deviceClassName(int32_t deviceClass);

}  // namespace monitor

#endif  // HALVEX_MONITOR_DEVICE_IDENTITY_H
