// libHalvex as a host binds it: loaded by file name, the sixteen exports
// looked up by name.
#ifndef HALVEX_BENCH_HALVEX_LIBRARY_H
#define HALVEX_BENCH_HALVEX_LIBRARY_H

#include <hostkit/halvex_binding.h>

namespace halvex_bench {

using HalvexExports = hostkit::HalvexApi;

// Loads the freshly built libHalvex once (it stays loaded until the process
// ends) and binds every export. Prints what is missing and exits on failure.
const HalvexExports &halvex();

}  // namespace halvex_bench

#endif  // HALVEX_BENCH_HALVEX_LIBRARY_H
