// Loading a shared library (a .so, or a DLL on Windows) by file name, finding
// its exports, and unloading it: the one place that knows the platform's way.
#ifndef HALVEX_HOSTKIT_DYNAMIC_LIBRARY_H
#define HALVEX_HOSTKIT_DYNAMIC_LIBRARY_H

#include <string>

namespace hostkit {

// The OpenVR loader's file as a host finds it at run time:
// "libopenvr_api.so.1", or "openvr_api.dll" on Windows.
extern const char *const kOpenVRLoaderFile;

// Loads the library; null with the system's reason in `error` when it cannot.
void *openLibrary(const std::string &path, std::string &error);
// Opens the library only to read its exports and its file, never to call
// it: on Windows its own imports are not resolved and none of its code runs,
// so a DLL whose DLLs are missing (Halvex.dll without openvr_api.dll) opens
// too; elsewhere as openLibrary. Null with the reason in `error`.
void *openLibraryForExports(const std::string &path, std::string &error);
// The library of that file name if this process has it loaded already, with
// one more reference that closeLibrary releases; null otherwise (nothing is
// loaded then).
void *openLoadedLibrary(const std::string &path);
// The address of an export; null when the library lacks it.
void *exportOf(void *library, const char *name);
// The file the dynamic loader opened for the library, as an absolute path;
// empty when the system does not say.
std::string fileOfLibrary(void *library);
// Drops one reference; the library is unloaded with its last.
void closeLibrary(void *library);

}  // namespace hostkit

#endif  // HALVEX_HOSTKIT_DYNAMIC_LIBRARY_H
