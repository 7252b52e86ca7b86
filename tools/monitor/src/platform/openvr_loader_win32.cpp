#include "platform/openvr_loader.h"

#include <hostkit/dynamic_library.h>
#include <hostkit/process_environment.h>
#include <windows.h>

#include <filesystem>

namespace monitor {
namespace {

// Set once by reachOpenVRLoader, from the main thread before any output or
// connection starts; the loader is never unloaded after that.
GenericInterfaceFunction genericInterface = nullptr;

// Where the user puts the loader: the monitor's own directory, which Windows
// searches first for a program's DLLs and for those of the DLLs it loads.
std::string whereToPut() {
  const std::filesystem::path executable = hostkit::runningExecutable();
  if (!executable.has_parent_path()) return "beside halvex-monitor.exe and Halvex.dll";
  return "into " + executable.parent_path().string() + ", beside halvex-monitor.exe and Halvex.dll";
}

constexpr char kWhereToGet[] =
    "bin\\win64\\openvr_api.dll of the OpenVR SDK 1.0.10 or 1.0.11 (Valve's openvr release)";

}  // namespace

bool reachOpenVRLoader(std::string &error) {
  if (genericInterface != nullptr) return true;
  // A plain file name: the standard search, the one Windows applies to
  // Halvex.dll's import of the loader, which then finds this module loaded.
  void *loader = reinterpret_cast<void *>(LoadLibraryA(hostkit::kOpenVRLoaderFile));
  if (loader == nullptr) {
    const DWORD code = GetLastError();
    if (code == ERROR_MOD_NOT_FOUND) {
      error = std::string("no ") + hostkit::kOpenVRLoaderFile +
              " (the OpenVR loader) in reach: copy " + kWhereToGet + " " + whereToPut();
      return false;
    }
    // Found but refused (a 32-bit or damaged file): the system's reason, as
    // a second try gives it.
    std::string reason = "error " + std::to_string(code);
    if (void *again = hostkit::openLibrary(hostkit::kOpenVRLoaderFile, reason)) {
      hostkit::closeLibrary(again);
    }
    error = std::string("cannot load ") + hostkit::kOpenVRLoaderFile + ": " + reason +
            "; copy the 64-bit loader, " + kWhereToGet + ", " + whereToPut();
    return false;
  }
  void *function = hostkit::exportOf(loader, "VR_GetGenericInterface");
  if (function == nullptr) {
    error = hostkit::fileOfLibrary(loader) +
            " is not the OpenVR loader (no VR_GetGenericInterface): put " + kWhereToGet +
            " there instead";
    hostkit::closeLibrary(loader);
    return false;
  }
  genericInterface = reinterpret_cast<GenericInterfaceFunction>(function);
  return true;
}

GenericInterfaceFunction loaderGenericInterface() { return genericInterface; }

}  // namespace monitor
