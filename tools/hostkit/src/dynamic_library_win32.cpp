#include "hostkit/dynamic_library.h"

#include <windows.h>

namespace hostkit {

const char *const kOpenVRLoaderFile = "openvr_api.dll";

namespace {

// The system's text for the last error, as one line, with its number.
std::string lastErrorText() {
  const DWORD code = GetLastError();
  char text[512] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, text, sizeof text, nullptr);
  std::string error = length > 0 ? std::string(text, length) : "not loadable";
  while (!error.empty() && (error.back() == '\n' || error.back() == '\r' || error.back() == '.'))
    error.pop_back();
  return error + " (error " + std::to_string(code) + ")";
}

}  // namespace

// LoadLibrary's own search, as a host's plain LoadLibrary("Halvex.dll") does:
// the DLL's imports (openvr_api.dll) are found beside the host's executable
// or on PATH.
void *openLibrary(const std::string &path, std::string &error) {
  if (HMODULE library = LoadLibraryA(path.c_str())) return reinterpret_cast<void *>(library);
  error = lastErrorText();
  return nullptr;
}

// The same search, the DLL mapped with its export table but no import bound
// and no DllMain run.
void *openLibraryForExports(const std::string &path, std::string &error) {
  if (HMODULE library = LoadLibraryExA(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES)) {
    return reinterpret_cast<void *>(library);
  }
  error = lastErrorText();
  return nullptr;
}

void *openLoadedLibrary(const std::string &path) {
  HMODULE library = nullptr;
  if (!GetModuleHandleExA(0, path.c_str(), &library)) return nullptr;
  return reinterpret_cast<void *>(library);
}

void *exportOf(void *library, const char *name) {
  return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
}

std::string fileOfLibrary(void *library) {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(static_cast<HMODULE>(library), path, sizeof path);
  if (length == 0 || length >= sizeof path) return {};
  return std::string(path, length);
}

void closeLibrary(void *library) { FreeLibrary(static_cast<HMODULE>(library)); }

}  // namespace hostkit
