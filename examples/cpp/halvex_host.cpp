// A minimal C++ host: the C boundary wrapped in value types, so the pose
// buffer is copied at once and the trigger array can never leak. It prints
// what the C host (examples/c/halvex_host.c) prints.
#include <halvex.h>

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

constexpr uint32_t kNoDevice = 0xFFFFFFFFu;  // vr::k_unTrackedDeviceIndexInvalid

std::optional<uint32_t> holder(uint32_t index) {
  return index == kNoDevice ? std::nullopt : std::optional<uint32_t>(index);
}

std::array<double, 12> poseMatrix(int32_t device) {
  const double *buffer = GetTrackedObjectPose(device);  // the library's, reused by the next call
  std::array<double, 12> copy;
  for (size_t k = 0; k < copy.size(); ++k) copy[k] = buffer[k];
  return copy;
}

// One event off the queue: where the device was if it was a trigger press.
std::optional<std::array<double, 3>> triggerPress() {
  const std::unique_ptr<double, decltype(&std::free)> press(GetControllerPositionAtTriggerPress(),
                                                            &std::free);
  const double *p = press.get();
  if (p[0] == 0.0 && p[1] == 0.0 && p[2] == 0.0) return std::nullopt;
  return std::array<double, 3>{p[0], p[1], p[2]};
}

void printRole(const char *hand, std::optional<uint32_t> index) {
  if (index) {
    std::printf("%s controller: %u\n", hand, static_cast<unsigned>(*index));
  } else {
    std::printf("%s controller: none\n", hand);
  }
}

}  // namespace

int main() {
  if (const int32_t error = InitOpenVRConnection(); error != 0) {
    std::fprintf(stderr, "halvex_host_cpp: no connection to the OpenVR runtime (EVRInitError %d)\n",
                 static_cast<int>(error));
    return 1;
  }
  std::printf("connected: %s\n", IsOpenVRConnected() ? "yes" : "no");
  printRole("left", holder(GetLeftControllerIndex()));
  printRole("right", holder(GetRightControllerIndex()));

  const uint32_t trackers = GetNumberOfGenericTrackers();
  std::printf("generic trackers: %u\n", static_cast<unsigned>(trackers));
  for (uint32_t n = 0; n < trackers; ++n) {
    const auto i = static_cast<int32_t>(GetGenericTrackerIndex(static_cast<int32_t>(n)));
    std::printf("  tracker %d: position (%g, %g, %g), quaternion (%g, %g, %g, %g)\n",
                static_cast<int>(i), GetTrackedObjectXPosition(i), GetTrackedObjectYPosition(i),
                GetTrackedObjectZPosition(i), GetTrackedObjectQuaternionW(i),
                GetTrackedObjectQuaternionX(i), GetTrackedObjectQuaternionY(i),
                GetTrackedObjectQuaternionZ(i));
  }
  if (trackers > 0) {
    std::printf("highest tracker: %u\n",
                static_cast<unsigned>(GetCurrentHighestGenericTrackerIndex()));
  }

  const std::array<double, 12> m = poseMatrix(0);
  std::printf("device 0 pose: [%g %g %g %g; %g %g %g %g; %g %g %g %g]\n", m[0], m[1], m[2], m[3],
              m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11]);

  for (int polls = 0; polls < 16; ++polls) {
    if (const auto press = triggerPress()) {
      std::printf("trigger pressed at (%g, %g, %g)\n", (*press)[0], (*press)[1], (*press)[2]);
    }
  }
  return 0;
}
