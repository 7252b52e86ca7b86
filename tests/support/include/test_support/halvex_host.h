// Halvex as a host sees it: libHalvex loaded by file name, all sixteen
// exports bound by name. Each load is a fresh library, its state zero-filled.
#ifndef HALVEX_TESTS_HALVEX_HOST_H
#define HALVEX_TESTS_HALVEX_HOST_H

#include <hostkit/halvex_binding.h>

#include <string>

namespace halvex_test {

using HalvexApi = hostkit::HalvexApi;

class HalvexHost {
 public:
  // Loads the library at `path` and binds every export; throws
  // std::runtime_error naming what is missing.
  explicit HalvexHost(const std::string &path);
  // Shuts the loader's connection down and unloads the library.
  ~HalvexHost();
  HalvexHost(const HalvexHost &) = delete;
  HalvexHost &operator=(const HalvexHost &) = delete;

  const HalvexApi &api() const { return library_.api; }

 private:
  hostkit::BoundHalvex library_;
};

}  // namespace halvex_test

#endif  // HALVEX_TESTS_HALVEX_HOST_H
