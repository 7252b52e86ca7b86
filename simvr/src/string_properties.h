// The string properties the simulated runtime answers for a device: its serial
// number (the scene's label, or a default one per index) and fixed simulated
// model and manufacturer names.
#ifndef SIMVR_STRING_PROPERTIES_H
#define SIMVR_STRING_PROPERTIES_H

#include "state.h"

#include <openvr.h>

#include <cstdint>

namespace simvr {

// As IVRSystem::GetStringTrackedDeviceProperty answers: the bytes the value
// needs, NUL included, and the value copied into `value` only when it fits;
// 0 with InvalidDevice for an index of 64 and above or a slot without a
// connected device, 0 with UnknownProperty for any other property. `value`
// may be null when `bufferSize` is 0, `error` may be null. Call under the
// state's lock.
uint32_t stringProperty(const State &s, vr::TrackedDeviceIndex_t index,
                        vr::ETrackedDeviceProperty property, char *value, uint32_t bufferSize,
                        vr::ETrackedPropertyError *error);

}  // namespace simvr

#endif  // SIMVR_STRING_PROPERTIES_H
