// A stand-in for the OpenVR loader, openvr_api.dll, for the Windows tests
// only: no Windows build of the official loader can be installed where the
// tests are built. It does what the loader does for a client of the 1.0.x
// interface, and no more:
//   - the runtime is the directory that VR_OVERRIDE names (no path registry);
//   - a connection loads <runtime>\bin\vrclient_x64.dll, asks its
//     VRClientCoreFactory for "IVRClientCore_003" and calls Init; a failure
//     unloads the module again and leaves the token counter as it was;
//   - a success advances the counter and returns it as the new token; a
//     second success replaces the connection without ending the first;
//   - VR_ShutdownInternal ends the connection (Cleanup), unloads the module
//     and advances the counter.
// It is never installed or shipped: a Windows host links the official loader.
#include <openvr.h>
#include <openvr_names/init_error_names.h>
#include <windows.h>

#include <string>

namespace {

// The one connection: the client module it loaded and that module's client
// core. Zero-filled, like the token counter, so loading this DLL runs nothing.
struct Connection {
  HMODULE module;
  vr::IVRClientCore *core;
};

Connection g_connection;
uint32_t g_tokenCounter;

using ClientCoreFactory = void *(*)(const char *interfaceName, int *returnCode);

// VR_OVERRIDE, made absolute; empty when it is not set.
std::string runtimeDirectory() {
  char value[MAX_PATH];
  const DWORD length = GetEnvironmentVariableA("VR_OVERRIDE", value, sizeof value);
  if (length == 0 || length >= sizeof value) return "";
  char full[MAX_PATH];
  const DWORD fullLength = GetFullPathNameA(value, sizeof full, full, nullptr);
  if (fullLength == 0 || fullLength >= sizeof full) return "";
  return std::string(full, fullLength);
}

bool isDirectory(const std::string &path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Loads the runtime's client module and makes a connection with it.
vr::EVRInitError connect(vr::EVRApplicationType applicationType, const char *startupInfo,
                         Connection &connection) {
  const std::string runtime = runtimeDirectory();
  if (runtime.empty() || !isDirectory(runtime)) return vr::VRInitError_Init_InstallationNotFound;
  // The module's own directory is searched for the DLLs it imports.
  const std::string path = runtime + "\\bin\\vrclient_x64.dll";
  HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) return vr::VRInitError_Init_VRClientDLLNotFound;

  // Through void (*)(), the type that may stand for any function.
  const auto factory = reinterpret_cast<ClientCoreFactory>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, "VRClientCoreFactory")));
  if (factory == nullptr) {
    FreeLibrary(module);
    return vr::VRInitError_Init_FactoryNotFound;
  }
  int code = vr::VRInitError_None;
  auto *core = static_cast<vr::IVRClientCore *>(factory(vr::IVRClientCore_Version, &code));
  if (core == nullptr) {
    FreeLibrary(module);
    return code != vr::VRInitError_None ? static_cast<vr::EVRInitError>(code)
                                        : vr::VRInitError_Init_InterfaceNotFound;
  }
  const vr::EVRInitError error = core->Init(applicationType, startupInfo);
  if (error != vr::VRInitError_None) {
    FreeLibrary(module);
    return error;
  }
  connection = Connection{module, core};
  return vr::VRInitError_None;
}

}  // namespace

namespace vr {

bool VR_CALLTYPE VR_IsRuntimeInstalled() {
  if (g_connection.core != nullptr) return true;
  const std::string runtime = runtimeDirectory();
  return !runtime.empty() && isDirectory(runtime);
}

uint32_t VR_CALLTYPE VR_InitInternal2(EVRInitError *error, EVRApplicationType applicationType,
                                      const char *startupInfo) {
  Connection connection{};
  const EVRInitError result = connect(applicationType, startupInfo, connection);
  if (error != nullptr) *error = result;
  if (result != VRInitError_None) return 0;
  // The earlier connection is not ended; only this loader's hold on its
  // module goes (the module is the same file, so it stays loaded).
  if (g_connection.module != nullptr) FreeLibrary(g_connection.module);
  g_connection = connection;
  return ++g_tokenCounter;
}

void VR_CALLTYPE VR_ShutdownInternal() {
  if (g_connection.core != nullptr) {
    g_connection.core->Cleanup();
    FreeLibrary(g_connection.module);
    g_connection = Connection{};
  }
  ++g_tokenCounter;
}

bool VR_CALLTYPE VR_IsInterfaceVersionValid(const char *interfaceVersion) {
  if (g_connection.core == nullptr) return false;
  return g_connection.core->IsInterfaceVersionValid(interfaceVersion) == VRInitError_None;
}

void *VR_CALLTYPE VR_GetGenericInterface(const char *interfaceVersion, EVRInitError *error) {
  if (g_connection.core == nullptr) {
    if (error != nullptr) *error = VRInitError_Init_NotInitialized;
    return nullptr;
  }
  return g_connection.core->GetGenericInterface(interfaceVersion, error);
}

uint32_t VR_CALLTYPE VR_GetInitToken() { return g_tokenCounter; }

const char *VR_CALLTYPE VR_GetVRInitErrorAsSymbol(EVRInitError error) {
  const vr_init_error::Text *text = vr_init_error::find(error);
  return text != nullptr ? text->name : "VRInitError_Unrecognized";
}

const char *VR_CALLTYPE VR_GetVRInitErrorAsEnglishDescription(EVRInitError error) {
  const vr_init_error::Text *text = vr_init_error::find(error);
  return text != nullptr ? text->description : "Unknown error";
}

}  // namespace vr
