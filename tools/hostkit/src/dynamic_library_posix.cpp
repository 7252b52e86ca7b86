#include "hostkit/dynamic_library.h"

#include <dlfcn.h>
#include <link.h>

namespace hostkit {

const char *const kOpenVRLoaderFile = "libopenvr_api.so.1";

void *openLibrary(const std::string &path, std::string &error) {
  void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library != nullptr) return library;
  const char *reason = dlerror();
  error = reason != nullptr ? reason : "not loadable";
  // dlerror mostly starts with the file name already.
  if (error.rfind(path + ": ", 0) == 0) error.erase(0, path.size() + 2);
  return nullptr;
}

// On Linux the loader comes with every libHalvex there is: a normal load.
void *openLibraryForExports(const std::string &path, std::string &error) {
  return openLibrary(path, error);
}

void *openLoadedLibrary(const std::string &path) {
  return dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
}

void *exportOf(void *library, const char *name) { return dlsym(library, name); }

std::string fileOfLibrary(void *library) {
  struct link_map *map = nullptr;
  if (dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr &&
      map->l_name[0] == '/') {
    return map->l_name;
  }
  return {};
}

void closeLibrary(void *library) { dlclose(library); }

}  // namespace hostkit
