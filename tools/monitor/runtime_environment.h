// The environment the OpenVR loader reads, set up before connecting.
#ifndef HALVEX_MONITOR_RUNTIME_ENVIRONMENT_H
#define HALVEX_MONITOR_RUNTIME_ENVIRONMENT_H

#include <string>

#include "options.h"

namespace monitor {

// For the simulated runtime: points VR_OVERRIDE at the runtime directory built
// with the monitor and the loader's config, log and path registry into a
// scratch directory, which goes away with this object. For the system runtime
// it leaves the environment alone. A scene names HALVEX_SIM_SCENE either way.
class RuntimeEnvironment {
 public:
  RuntimeEnvironment() = default;
  ~RuntimeEnvironment();
  RuntimeEnvironment(const RuntimeEnvironment &) = delete;
  RuntimeEnvironment &operator=(const RuntimeEnvironment &) = delete;

  // Returns false with a message in `error` when it cannot be set up.
  bool setUp(const Options &options, std::string &error);

 private:
  std::string scratchDirectory_;
};

}  // namespace monitor

#endif  // HALVEX_MONITOR_RUNTIME_ENVIRONMENT_H
