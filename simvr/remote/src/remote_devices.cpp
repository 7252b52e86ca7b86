#include <simvr_remote/remote_devices.h>

#include <number_text/number_text.h>
#include <openvr_names/device_class_names.h>

#include <escaped_text/escaped_text.h>
#include <nlohmann/json.hpp>

#include <stdexcept>

namespace simvr::remote {
namespace {

using Json = nlohmann::json;

// A class by its name, or by its number for one without a name.
vr::ETrackedDeviceClass classNamed(const std::string &name) {
  for (const vr_device_class::Name &entry : vr_device_class::kNames) {
    if (name == entry.name) return entry.deviceClass;
  }
  if (name == "invalid") return vr::TrackedDeviceClass_Invalid;
  uint64_t number = 0;
  if (!number_text::parseUnsigned(name, number) || number > 0x7fffffff) {
    throw std::invalid_argument("a device's \"class\" \"" + name.substr(0, 64) + "\" is no class");
  }
  return static_cast<vr::ETrackedDeviceClass>(number);
}

bool flag(const Json &device, const char *key) {
  const Json &value = device.at(key);
  if (!value.is_boolean())
    throw std::invalid_argument(std::string("\"") + key + "\" is no boolean");
  return value.get<bool>();
}

}  // namespace

bool parseRemoteDevices(std::string_view text, RemoteDevices &devices, std::string &error) {
  try {
    devices.fill(RemoteDevice{});
    const Json json = Json::parse(text);
    if (!json.is_object() || !json.contains("devices") || !json["devices"].is_array()) {
      throw std::invalid_argument("no \"devices\" list");
    }
    for (const Json &device : json["devices"]) {
      if (!device.is_object()) throw std::invalid_argument("a device is no object");
      const auto index = device.find("index");
      if (index == device.end() || !index->is_number_unsigned() ||
          index->get<uint64_t>() >= kDeviceCount) {
        throw std::invalid_argument("a device's \"index\" is 0 to " +
                                    std::to_string(kDeviceCount - 1));
      }
      RemoteDevice &slot = devices[index->get<uint64_t>()];
      slot.named = true;
      if (const auto found = device.find("class"); found != device.end()) {
        if (!found->is_string()) throw std::invalid_argument("\"class\" is no name");
        slot.hasClass = true;
        slot.deviceClass = classNamed(found->get<std::string>());
      }
      if (const auto found = device.find("serial"); found != device.end()) {
        if (!found->is_string() ||
            found->get_ref<const std::string &>().size() >= vr::k_unMaxPropertyStringSize) {
          throw std::invalid_argument("\"serial\" is no text of less than 32 KiB");
        }
        slot.hasSerial = true;
        slot.serial = found->get<std::string>();
      }
      if (device.contains("connected")) {
        slot.hasConnected = true;
        slot.connected = flag(device, "connected");
      }
      slot.valid = flag(device, "valid");
    }
    return true;
  } catch (const std::exception &e) {
    // The parser's message quotes what it last read: the sender's bytes.
    error = "not a devices event: " + escaped_text::messagePart(e.what(), kShownErrorBytes);
    return false;
  }
}

void applyRemoteDevices(const RemoteDevices &devices, RemoteFrame &frame) {
  for (uint32_t i = 0; i < kDeviceCount; ++i) {
    const RemoteDevice &device = devices[i];
    if (!device.named) continue;
    DeviceState &slot = frame.devices[i];
    if (device.hasClass) slot.deviceClass = device.deviceClass;
    if (device.hasConnected) slot.connected = device.connected;
    if (!device.valid || !slot.connected) slot.poseIsValid = false;
  }
}

}  // namespace simvr::remote
