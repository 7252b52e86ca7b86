#include <room_stream/devices_writer.h>
#include <room_stream/schema.h>

#include <escaped_text/escaped_text.h>
#include <nlohmann/json.hpp>

#include <string_view>

namespace room_stream {

bool DeviceEntry::operator==(const DeviceEntry &other) const {
  if (named != other.named) return false;
  if (!named) return true;
  const auto sameRole = role == nullptr || other.role == nullptr
                            ? role == other.role
                            : std::string_view(role) == other.role;
  return sameRole && className == other.className && serial == other.serial &&
         connected == other.connected && valid == other.valid && this->other == other.other;
}

void writeDevicesEvent(const DeviceEntries &entries, bool asked, std::string &json) {
  using Json = nlohmann::ordered_json;
  Json devices = Json::array();
  Json others = Json::array();
  for (uint32_t index = 0; index < kSlotCount; ++index) {
    const DeviceEntry &entry = entries[index];
    if (!entry.named) continue;
    Json device;
    device[key::kIndex] = index;
    if (!entry.className.empty()) device[key::kClass] = entry.className;
    if (asked) device[key::kSerial] = entry.serial;
    device[key::kRole] = entry.role == nullptr ? Json() : Json(entry.role);
    if (asked) device[key::kConnected] = entry.connected;
    device[key::kValid] = entry.valid;
    (entry.other ? others : devices).push_back(std::move(device));
  }
  Json event;
  event[key::kDevices] = std::move(devices);
  if (!others.empty()) event[key::kOthers] = std::move(others);
  json = escaped_text::jsonEscaped(event.dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace room_stream
