#include "support/halvex_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace halvex_bench {
namespace {

[[noreturn]] void fail(const char *what, const char *detail) {
  std::fprintf(stderr, "halvex bench: %s: %s\n", what, detail);
  std::exit(2);
}

template <typename Fn>
void bind(void *handle, const char *name, Fn &fn) {
  void *symbol = dlsym(handle, name);
  if (symbol == nullptr) fail("libHalvex lacks export", name);
  fn = reinterpret_cast<Fn>(symbol);
}

HalvexExports load() {
  void *handle = dlopen(HALVEX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) fail("cannot load " HALVEX_LIBRARY_PATH, dlerror());
  HalvexExports api{};
#define HALVEX_BIND(name) bind(handle, #name, api.name)
  HALVEX_BIND(InitOpenVRConnection);
  HALVEX_BIND(IsOpenVRConnected);
  HALVEX_BIND(GetTrackedObjectXPosition);
  HALVEX_BIND(GetTrackedObjectYPosition);
  HALVEX_BIND(GetTrackedObjectZPosition);
  HALVEX_BIND(GetTrackedObjectQuaternionW);
  HALVEX_BIND(GetTrackedObjectQuaternionX);
  HALVEX_BIND(GetTrackedObjectQuaternionY);
  HALVEX_BIND(GetTrackedObjectQuaternionZ);
  HALVEX_BIND(GetTrackedObjectPose);
  HALVEX_BIND(GetLeftControllerIndex);
  HALVEX_BIND(GetRightControllerIndex);
  HALVEX_BIND(GetNumberOfGenericTrackers);
  HALVEX_BIND(GetGenericTrackerIndex);
  HALVEX_BIND(GetCurrentHighestGenericTrackerIndex);
  HALVEX_BIND(GetControllerPositionAtTriggerPress);
#undef HALVEX_BIND
  return api;
}

}  // namespace

const HalvexExports &halvex() {
  static const HalvexExports api = load();
  return api;
}

}  // namespace halvex_bench
