#include "client_core.h"

#include "scene_hook.h"
#include "simulated_system.h"
#include "state.h"

#include <openvr_names/init_error_names.h>

#include <cstdlib>
#include <cstring>

namespace simvr {
namespace {

// Set and neither empty nor "0": a mistyped value errs on the strict side.
bool strictFromEnvironment() {
  const char *value = std::getenv("HALVEX_SIM_STRICT");
  return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

bool isSystemVersion(const char *version) {
  return version != nullptr && std::strcmp(version, vr::IVRSystem_Version) == 0;
}

class ClientCore final : public vr::IVRClientCore {
 public:
  vr::EVRInitError Init(vr::EVRApplicationType applicationType, const char *startupInfo) override {
    State &s = state();
    Lock lock(s.lock);
    ++s.counters.init;
    InitRecord record{applicationType, startupInfo != nullptr,
                      startupInfo != nullptr ? startupInfo : "", vr::VRInitError_None};
    vr::EVRInitError error = s.initError;
    if (error == vr::VRInitError_None && !s.scripted) error = startScene();
    record.result = error;
    if (s.callLogging) s.inits.push_back(record);
    if (error != vr::VRInitError_None) return error;

    Connection &connection = s.connections.emplace_back();
    connection.id = ++s.connectionsSinceReset;
    connection.start = std::chrono::steady_clock::now();
    connection.system = std::make_unique<SimulatedSystem>(connection);
    connection.strict = strictFromEnvironment();
    s.current = &connection;
    return vr::VRInitError_None;
  }

  void Cleanup() override {
    State &s = state();
    Lock lock(s.lock);
    ++s.counters.cleanup;
    s.current = nullptr;
  }

  vr::EVRInitError IsInterfaceVersionValid(const char *version) override {
    State &s = state();
    Lock lock(s.lock);
    ++s.counters.isInterfaceVersionValid;
    return isSystemVersion(version) && s.offersSystemInterface
               ? vr::VRInitError_None
               : vr::VRInitError_Init_InterfaceNotFound;
  }

  void *GetGenericInterface(const char *version, vr::EVRInitError *error) override {
    State &s = state();
    Lock lock(s.lock);
    ++s.counters.getGenericInterface;
    vr::EVRInitError result = vr::VRInitError_Init_InterfaceNotFound;
    void *object = nullptr;
    if (s.current == nullptr) {
      result = vr::VRInitError_Init_NotInitialized;
    } else if (isSystemVersion(version) && s.offersSystemInterface) {
      result = vr::VRInitError_None;
      object = s.current->system.get();
    }
    if (error != nullptr) *error = result;
    return object;
  }

  bool BIsHmdPresent() override {
    State &s = state();
    Lock lock(s.lock);
    return s.slots[vr::k_unTrackedDeviceIndex_Hmd].deviceClass == vr::TrackedDeviceClass_HMD;
  }

  const char *GetEnglishStringForHmdError(vr::EVRInitError error) override {
    const vr_init_error::Text *text = vr_init_error::find(error);
    return text != nullptr ? text->description : "Unrecognized error";
  }

  const char *GetIDForVRInitError(vr::EVRInitError error) override {
    const vr_init_error::Text *text = vr_init_error::find(error);
    return text != nullptr ? text->name : "VRInitError_Unrecognized";
  }
};

}  // namespace

vr::IVRClientCore *clientCore() {
  static ClientCore core;
  return &core;
}

}  // namespace simvr
