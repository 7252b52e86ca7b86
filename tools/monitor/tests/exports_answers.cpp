// A host that asks libHalvex everything: all sixteen exports, those of a slot
// for all 64 slots, every float in hex (%a), one line per question, for a
// test to lay one host's answers beside another's. The loader and the
// simulated runtime are set up by the environment it is started with.
//
//   halvex_exports_answers   waits (20 s at most) for a trigger press first,
//                            so that the one the room holds is among them
//
// Exit status 0, or 1 when it cannot connect or no press came.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <test_support/halvex_host.h>

namespace {

using namespace std::chrono_literals;

void pose(const hostkit::HalvexApi &api, int32_t index) {
  std::printf("slot %d position %a %a %a", index, api.GetTrackedObjectXPosition(index),
              api.GetTrackedObjectYPosition(index), api.GetTrackedObjectZPosition(index));
  std::printf(" quaternion %a %a %a %a", api.GetTrackedObjectQuaternionW(index),
              api.GetTrackedObjectQuaternionX(index), api.GetTrackedObjectQuaternionY(index),
              api.GetTrackedObjectQuaternionZ(index));
  const double *matrix = api.GetTrackedObjectPose(index);
  std::printf(" matrix");
  for (int i = 0; i < 12; ++i) std::printf(" %a", matrix[i]);
  std::printf("\n");
}

}  // namespace

int main() {
  halvex_test::HalvexHost host(HALVEX_LIBRARY_PATH);
  const hostkit::HalvexApi &api = host.api();
  const int32_t status = api.InitOpenVRConnection();
  if (status != 0 || !api.IsOpenVRConnected()) {
    std::fprintf(stderr, "exports_answers: InitOpenVRConnection answered %d\n", status);
    return 1;
  }
  double press[3] = {0, 0, 0};
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (press[0] == 0 && press[1] == 0 && press[2] == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      std::fprintf(stderr, "exports_answers: no trigger press within 20 s\n");
      return 1;
    }
    std::this_thread::sleep_for(10ms);
    double *answer = api.GetControllerPositionAtTriggerPress();
    for (int i = 0; i < 3; ++i) press[i] = answer[i];
    std::free(answer);
  }
  std::printf("IsOpenVRConnected %d\n", api.IsOpenVRConnected() ? 1 : 0);
  std::printf("GetControllerPositionAtTriggerPress %a %a %a\n", press[0], press[1], press[2]);
  std::printf("GetLeftControllerIndex %u\n", api.GetLeftControllerIndex());
  std::printf("GetRightControllerIndex %u\n", api.GetRightControllerIndex());
  std::printf("GetNumberOfGenericTrackers %u\n", api.GetNumberOfGenericTrackers());
  std::printf("GetGenericTrackerIndex");
  for (int32_t n = 0; n < 64; ++n) std::printf(" %u", api.GetGenericTrackerIndex(n));
  std::printf("\nGetCurrentHighestGenericTrackerIndex %u\n",
              api.GetCurrentHighestGenericTrackerIndex());
  for (int32_t index = 0; index < 64; ++index) pose(api, index);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
