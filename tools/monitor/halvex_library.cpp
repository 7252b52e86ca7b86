#include "halvex_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace monitor {
namespace {

std::string executableDirectory() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (length <= 0) return {};
  const std::string executable(path, static_cast<size_t>(length));
  const size_t slash = executable.rfind('/');
  return slash == std::string::npos ? std::string() : executable.substr(0, slash);
}

template <typename Fn>
void bind(void *handle, const char *name, Fn &fn, std::vector<std::string> &missing) {
  void *symbol = dlsym(handle, name);
  if (symbol == nullptr) {
    missing.emplace_back(name);
    return;
  }
  fn = reinterpret_cast<Fn>(symbol);
}

}  // namespace

std::vector<std::string> defaultLibraryCandidates() {
  std::vector<std::string> candidates{HALVEX_MONITOR_BUILD_LIBRARY};
  const std::string directory = executableDirectory();
  if (!directory.empty()) {
    candidates.push_back(directory + "/" HALVEX_MONITOR_LIBDIR_FROM_BINDIR
                                     "/" HALVEX_MONITOR_LIBRARY_NAME);
  }
  candidates.emplace_back(HALVEX_MONITOR_INSTALL_LIBDIR "/" HALVEX_MONITOR_LIBRARY_NAME);
  candidates.emplace_back(HALVEX_MONITOR_LIBRARY_NAME);
  return candidates;
}

std::optional<BoundLibrary> bindHalvex(const std::vector<std::string> &candidates,
                                       std::string &error) {
  void *handle = nullptr;
  std::string path;
  std::string failures;
  for (const std::string &candidate : candidates) {
    handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle != nullptr) {
      path = candidate;
      break;
    }
    const char *error = dlerror();
    std::string reason = error != nullptr ? error : "not loadable";
    // dlerror mostly starts with the file name already.
    if (reason.rfind(candidate + ": ", 0) == 0) reason.erase(0, candidate.size() + 2);
    failures += "\n  " + candidate + ": " + reason;
  }
  if (handle == nullptr) {
    error = candidates.size() == 1 ? "cannot load libHalvex " + candidates.front() + failures
                                   : "cannot load libHalvex; tried" + failures;
    return std::nullopt;
  }

  BoundLibrary library{path, HalvexApi{}};
  HalvexApi &api = library.api;
  std::vector<std::string> missing;
#define HALVEX_MONITOR_BIND(name) bind(handle, #name, api.name, missing)
  HALVEX_MONITOR_BIND(InitOpenVRConnection);
  HALVEX_MONITOR_BIND(IsOpenVRConnected);
  HALVEX_MONITOR_BIND(GetTrackedObjectXPosition);
  HALVEX_MONITOR_BIND(GetTrackedObjectYPosition);
  HALVEX_MONITOR_BIND(GetTrackedObjectZPosition);
  HALVEX_MONITOR_BIND(GetTrackedObjectQuaternionW);
  HALVEX_MONITOR_BIND(GetTrackedObjectQuaternionX);
  HALVEX_MONITOR_BIND(GetTrackedObjectQuaternionY);
  HALVEX_MONITOR_BIND(GetTrackedObjectQuaternionZ);
  HALVEX_MONITOR_BIND(GetTrackedObjectPose);
  HALVEX_MONITOR_BIND(GetLeftControllerIndex);
  HALVEX_MONITOR_BIND(GetRightControllerIndex);
  HALVEX_MONITOR_BIND(GetNumberOfGenericTrackers);
  HALVEX_MONITOR_BIND(GetGenericTrackerIndex);
  HALVEX_MONITOR_BIND(GetCurrentHighestGenericTrackerIndex);
  HALVEX_MONITOR_BIND(GetControllerPositionAtTriggerPress);
#undef HALVEX_MONITOR_BIND
  if (!missing.empty()) {
    std::string names;
    for (const std::string &name : missing) names += (names.empty() ? "" : ", ") + name;
    error = path + " is not a usable libHalvex: it lacks the export" +
            (missing.size() > 1 ? "s " : " ") + names;
    dlclose(handle);
    return std::nullopt;
  }
  return library;
}

}  // namespace monitor
