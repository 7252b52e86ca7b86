// The size of vr::VREvent_t and the offset of its data on this platform, as
// the runtime writes its events: on Linux under 4-byte packing (36 bytes,
// data at 12), on Windows under 8-byte packing like every other type there
// (40 bytes, data at 16).
#ifndef HALVEX_TESTS_EVENT_LAYOUT_H
#define HALVEX_TESTS_EVENT_LAYOUT_H

#include <cstddef>
#include <cstdint>

namespace halvex_test {

#if defined(_WIN32)
constexpr uint32_t kEventRecordSize = 40;
constexpr size_t kEventDataOffset = 16;
#else
constexpr uint32_t kEventRecordSize = 36;
constexpr size_t kEventDataOffset = 12;
#endif

}  // namespace halvex_test

#endif  // HALVEX_TESTS_EVENT_LAYOUT_H
