// libHalvex as a host binds it: loaded by file name at run time, every export
// of the list (halvex_exports.h) looked up by name.
#ifndef HALVEX_HOSTKIT_HALVEX_BINDING_H
#define HALVEX_HOSTKIT_HALVEX_BINDING_H

#include <halvex.h>
#include <halvex_exports.h>

#include <optional>
#include <string>
#include <vector>

namespace hostkit {

// One pointer per export of the list, named and typed as halvex.h declares it.
struct HalvexApi {
#define HOSTKIT_HALVEX_MEMBER(type, name, parameters) decltype(&::name) name;
  HALVEX_EXPORTS(HOSTKIT_HALVEX_MEMBER)
#undef HOSTKIT_HALVEX_MEMBER
};

struct BoundHalvex {
  std::string path;  // the file that was loaded
  void *handle;      // from openLibrary; the caller decides whether to close it
  HalvexApi api;
};

// Loads the first candidate that the dynamic loader accepts and binds every
// export. On failure returns nothing and sets `error` to a message naming the
// files tried, or every export that is missing (that library is closed again).
std::optional<BoundHalvex> bindHalvex(const std::vector<std::string> &candidates,
                                      std::string &error);

// The same search and checks, the library opened only for its exports and
// file (openLibraryForExports): for naming the library, never for calling
// it, as its imports may be unbound (Windows without openvr_api.dll).
std::optional<BoundHalvex> findHalvex(const std::vector<std::string> &candidates,
                                      std::string &error);

}  // namespace hostkit

#endif  // HALVEX_HOSTKIT_HALVEX_BINDING_H
