// Names of the vr::EVRInitError values a connection attempt can answer.
#ifndef HALVEX_MONITOR_INIT_ERROR_TEXT_H
#define HALVEX_MONITOR_INIT_ERROR_TEXT_H

#include <cstdint>
#include <string>

namespace monitor {

// "VRInitError_Init_HmdNotFound" for 108; a value without a name here (newer
// runtimes add errors) comes back as its number, e.g. "4242".
std::string initErrorName(int32_t error);

}  // namespace monitor

#endif  // HALVEX_MONITOR_INIT_ERROR_TEXT_H
