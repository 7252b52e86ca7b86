#include "hostkit/halvex_binding.h"

#include "hostkit/dynamic_library.h"

namespace hostkit {
namespace {

template <typename Fn>
void bind(void *handle, const char *name, Fn &fn, std::vector<std::string> &missing) {
  void *symbol = exportOf(handle, name);
  if (symbol == nullptr) {
    missing.emplace_back(name);
    return;
  }
  fn = reinterpret_cast<Fn>(symbol);
}

using Opener = void *(*)(const std::string &path, std::string &error);

std::optional<BoundHalvex> openHalvex(const std::vector<std::string> &candidates, Opener open,
                                      std::string &error) {
  void *handle = nullptr;
  std::string path;
  std::string failures;
  for (const std::string &candidate : candidates) {
    std::string reason;
    handle = open(candidate, reason);
    if (handle != nullptr) {
      path = candidate;
      break;
    }
    failures += "\n  " + candidate + ": " + reason;
  }
  if (handle == nullptr) {
    error = candidates.size() == 1 ? "cannot load libHalvex " + candidates.front() + failures
                                   : "cannot load libHalvex; tried" + failures;
    return std::nullopt;
  }

  BoundHalvex library{path, handle, HalvexApi{}};
  HalvexApi &api = library.api;
  std::vector<std::string> missing;
#define HOSTKIT_BIND(type, name, parameters) bind(handle, #name, api.name, missing);
  HALVEX_EXPORTS(HOSTKIT_BIND)
#undef HOSTKIT_BIND
  if (!missing.empty()) {
    std::string names;
    for (const std::string &name : missing) names += (names.empty() ? "" : ", ") + name;
    error = path + " is not a usable libHalvex: it lacks the export" +
            (missing.size() > 1 ? "s " : " ") + names;
    closeLibrary(handle);
    return std::nullopt;
  }
  return library;
}

}  // namespace

std::optional<BoundHalvex> bindHalvex(const std::vector<std::string> &candidates,
                                      std::string &error) {
  return openHalvex(candidates, openLibrary, error);
}

std::optional<BoundHalvex> findHalvex(const std::vector<std::string> &candidates,
                                      std::string &error) {
  return openHalvex(candidates, openLibraryForExports, error);
}

}  // namespace hostkit
