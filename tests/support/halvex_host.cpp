#include "halvex_host.h"

#include <dlfcn.h>

#include <stdexcept>

namespace halvex_test {
namespace {

template <typename Fn>
void bind(void *handle, const char *name, Fn &fn) {
  void *symbol = dlsym(handle, name);
  if (symbol == nullptr) throw std::runtime_error(std::string("libHalvex lacks export ") + name);
  fn = reinterpret_cast<Fn>(symbol);
}

}  // namespace

HalvexHost::HalvexHost(const std::string &path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)), api_() {
  if (handle_ == nullptr) throw std::runtime_error(std::string("cannot load ") + path + ": " + dlerror());
#define HALVEX_BIND(name) bind(handle_, #name, api_.name)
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
}

HalvexHost::~HalvexHost() {
  // End whatever connection the loader still holds, so the next test's
  // library starts from a loader with no connection.
  if (void *loader = dlopen("libopenvr_api.so.1", RTLD_NOW | RTLD_NOLOAD)) {
    if (auto shutdown = reinterpret_cast<void (*)()>(dlsym(loader, "VR_ShutdownInternal"))) shutdown();
    dlclose(loader);
  }
  dlclose(handle_);
}

}  // namespace halvex_test
