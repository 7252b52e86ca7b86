// halvex-monitor --list: one line per connected device slot (index, class,
// serial, model, the hand role it holds), or with --json one JSON array.
#ifndef HALVEX_MONITOR_DEVICE_LIST_H
#define HALVEX_MONITOR_DEVICE_LIST_H

#include <hostkit/halvex_binding.h>

#include <string>
#include <vector>

#include <monitor/device_identity.h>

namespace monitor {

struct ListedDevice {
  DeviceIdentity identity;
  bool left;  // holds the left-hand role, as the library answers it
  bool right;
};

// Every connected slot, its roles from the library's controller lookups.
std::vector<ListedDevice> listDevices(const hostkit::HalvexApi &api,
                                      const RuntimeIdentity &identity);

// Lines "index=3 class=controller serial="SIM-CTL-L001" model="Simulated Controller"
// role=left_hand"; strings quoted, with \", \\ and \xNN for control bytes.
std::string plainDeviceList(const std::vector<ListedDevice> &devices);

// [{"index": 3, "class": "controller", "serial": "...", "model": "...",
//   "role": "left_hand"}, ...] on one line; "role" is null when no hand is held.
std::string jsonDeviceList(const std::vector<ListedDevice> &devices);

// Lists the devices of the library's connection on standard output. kDone
// (also when the reader went away), else the exit status with `error` set:
// kRefused when the runtime cannot be asked, kWriteFailed when the list cannot
// be written.
int printDeviceList(const hostkit::HalvexApi &api, bool json, std::string &error);

}  // namespace monitor

#endif  // HALVEX_MONITOR_DEVICE_LIST_H
