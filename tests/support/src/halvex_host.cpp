#include <test_support/halvex_host.h>

#include <hostkit/dynamic_library.h>

#include <stdexcept>

namespace halvex_test {
namespace {

hostkit::BoundHalvex bindOrThrow(const std::string &path) {
  std::string error;
  std::optional<hostkit::BoundHalvex> library = hostkit::bindHalvex({path}, error);
  if (!library) throw std::runtime_error(error);
  return *library;
}

}  // namespace

HalvexHost::HalvexHost(const std::string &path) : library_(bindOrThrow(path)) {}

HalvexHost::~HalvexHost() {
  // End whatever connection the loader still holds, so the next test's
  // library starts from a loader with no connection.
  if (void *loader = hostkit::openLoadedLibrary(hostkit::kOpenVRLoaderFile)) {
    if (auto shutdown =
            reinterpret_cast<void (*)()>(hostkit::exportOf(loader, "VR_ShutdownInternal")))
      shutdown();
    hostkit::closeLibrary(loader);
  }
  hostkit::closeLibrary(library_.handle);
}

}  // namespace halvex_test
