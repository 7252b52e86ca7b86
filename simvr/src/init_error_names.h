// Names and English texts of the init errors, for what the loader asks the
// runtime when a tool wants to show an error.
#ifndef SIMVR_INIT_ERROR_NAMES_H
#define SIMVR_INIT_ERROR_NAMES_H

#include <openvr.h>

namespace simvr {

const char *initErrorName(vr::EVRInitError error);
const char *initErrorDescription(vr::EVRInitError error);

}  // namespace simvr

#endif  // SIMVR_INIT_ERROR_NAMES_H
