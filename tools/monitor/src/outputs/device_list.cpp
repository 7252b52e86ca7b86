#include <monitor/device_list.h>

#include <escaped_text/escaped_text.h>
#include <nlohmann/json.hpp>

#include "command_line/exit_codes.h"
#include "platform/stdout_writer.h"

namespace monitor {
namespace {

// Empty when no hand is held; a runtime may give one device both.
std::string roleText(const ListedDevice &device) {
  if (device.left && device.right) return "left_hand,right_hand";
  if (device.left) return "left_hand";
  if (device.right) return "right_hand";
  return {};
}

// Quoted, so spaces in a model name keep the line's fields apart, and escaped,
// so no byte from the runtime reaches the terminal as a control sequence.
std::string quoted(const std::string &text) {
  return "\"" + escaped_text::escaped(text, "\"\\") + "\"";
}

}  // namespace

std::vector<ListedDevice> listDevices(const hostkit::HalvexApi &api,
                                      const RuntimeIdentity &identity) {
  const uint32_t left = api.GetLeftControllerIndex();
  const uint32_t right = api.GetRightControllerIndex();
  std::vector<ListedDevice> devices;
  for (DeviceIdentity &device : identity.connectedDevices()) {
    const uint32_t index = device.index;
    devices.push_back(ListedDevice{std::move(device), index == left, index == right});
  }
  return devices;
}

std::string plainDeviceList(const std::vector<ListedDevice> &devices) {
  std::string text;
  for (const ListedDevice &device : devices) {
    const DeviceIdentity &id = device.identity;
    text += "index=" + std::to_string(id.index) + " class=" + deviceClassName(id.deviceClass) +
            " serial=" + quoted(id.serial) + " model=" + quoted(id.model);
    const std::string role = roleText(device);
    if (!role.empty()) text += " role=" + role;
    text += "\n";
  }
  return text;
}

std::string jsonDeviceList(const std::vector<ListedDevice> &devices) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const ListedDevice &device : devices) {
    const DeviceIdentity &id = device.identity;
    const std::string role = roleText(device);
    list.push_back(
        {{"index", id.index},
         {"class", deviceClassName(id.deviceClass)},
         {"serial", id.serial},
         {"model", id.model},
         {"role", role.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(role)}});
  }
  // A runtime's bytes need not be UTF-8: those that are not become U+FFFD;
  // controls and other hidden characters are written as \u escapes.
  return escaped_text::jsonEscaped(
             list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)) +
         "\n";
}

int printDeviceList(const hostkit::HalvexApi &api, bool json, std::string &error) {
  const std::optional<RuntimeIdentity> identity = RuntimeIdentity::attach(error);
  if (!identity) return kRefused;
  const std::vector<ListedDevice> devices = listDevices(api, *identity);
  // A reader that went away (| head) ends the list quietly, as it ends frames.
  const OutputResult written =
      writeStandardOutput(json ? jsonDeviceList(devices) : plainDeviceList(devices));
  if (written.failed()) {
    error = written.error();
    return kWriteFailed;
  }
  return kDone;
}

}  // namespace monitor
