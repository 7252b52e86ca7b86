#include "hostkit/dynamic_library.h"

#include <dlfcn.h>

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

void *openLoadedLibrary(const std::string &path) {
  return dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
}

void *exportOf(void *library, const char *name) { return dlsym(library, name); }

void closeLibrary(void *library) { dlclose(library); }

}  // namespace hostkit
