#include <room_stream/devices_reader.h>
#include <room_stream/schema.h>

#include <number_text/number_text.h>
#include <openvr_names/device_class_names.h>

#include <escaped_text/escaped_text.h>
#include <nlohmann/json.hpp>

#include <stdexcept>

namespace room_stream {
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
    throw std::invalid_argument(std::string("a device's \"") + key::kClass + "\" \"" +
                                name.substr(0, 64) + "\" is no class");
  }
  return static_cast<vr::ETrackedDeviceClass>(number);
}

bool flag(const Json &device, const char *name) {
  const Json &value = device.at(name);
  if (!value.is_boolean())
    throw std::invalid_argument(std::string("\"") + name + "\" is no boolean");
  return value.get<bool>();
}

}  // namespace

bool parseRemoteDevices(std::string_view text, RemoteDevices &devices, std::string &error) {
  try {
    devices.fill(RemoteDevice{});
    const Json json = Json::parse(text);
    if (!json.is_object() || !json.contains(key::kDevices) || !json[key::kDevices].is_array()) {
      throw std::invalid_argument(std::string("no \"") + key::kDevices + "\" list");
    }
    const auto read = [&devices](const Json &device) {
      if (!device.is_object()) throw std::invalid_argument("a device is no object");
      const auto index = device.find(key::kIndex);
      if (index == device.end() || !index->is_number_unsigned() ||
          index->get<uint64_t>() >= kDeviceCount) {
        throw std::invalid_argument(std::string("a device's \"") + key::kIndex + "\" is 0 to " +
                                    std::to_string(kDeviceCount - 1));
      }
      RemoteDevice &slot = devices[index->get<uint64_t>()];
      slot.named = true;
      if (const auto found = device.find(key::kClass); found != device.end()) {
        if (!found->is_string())
          throw std::invalid_argument(std::string("\"") + key::kClass + "\" is no name");
        slot.hasClass = true;
        slot.deviceClass = classNamed(found->get<std::string>());
      }
      if (const auto found = device.find(key::kSerial); found != device.end()) {
        if (!found->is_string() ||
            found->get_ref<const std::string &>().size() >= vr::k_unMaxPropertyStringSize) {
          throw std::invalid_argument(std::string("\"") + key::kSerial +
                                      "\" is no text of less than 32 KiB");
        }
        slot.hasSerial = true;
        slot.serial = found->get<std::string>();
      }
      if (device.contains(key::kConnected)) {
        slot.hasConnected = true;
        slot.connected = flag(device, key::kConnected);
      }
      slot.valid = flag(device, key::kValid);
    };
    for (const Json &device : json[key::kDevices]) read(device);
    // The slots a newer sender's frames name in their "slots" alone.
    if (const auto others = json.find(key::kOthers); others != json.end()) {
      if (!others->is_array()) {
        throw std::invalid_argument(std::string("\"") + key::kOthers + "\" is no list");
      }
      for (const Json &device : *others) read(device);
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
    // A frame with every slot's matrix says itself which are there and valid.
    if (frame.exact && !slot.connected) continue;
    if (device.hasClass) slot.deviceClass = device.deviceClass;
    if (frame.exact) continue;
    if (device.hasConnected) slot.connected = device.connected;
    if (!device.valid || !slot.connected) slot.poseIsValid = false;
  }
}

}  // namespace room_stream
