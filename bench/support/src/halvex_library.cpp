#include <bench_support/halvex_library.h>

#include <cstdio>
#include <cstdlib>

namespace halvex_bench {
namespace {

HalvexExports load() {
  std::string error;
  const std::optional<hostkit::BoundHalvex> library =
      hostkit::bindHalvex({HALVEX_LIBRARY_PATH}, error);
  if (!library) {
    std::fprintf(stderr, "halvex bench: %s\n", error.c_str());
    std::exit(2);
  }
  return library->api;
}

}  // namespace

const HalvexExports &halvex() {
  static const HalvexExports api = load();
  return api;
}

}  // namespace halvex_bench
