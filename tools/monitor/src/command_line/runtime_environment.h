// The environment the OpenVR loader reads, set up before connecting.
#ifndef HALVEX_MONITOR_RUNTIME_ENVIRONMENT_H
#define HALVEX_MONITOR_RUNTIME_ENVIRONMENT_H

#include <hostkit/loader_environment.h>

#include <string>

#include "command_line/options.h"

namespace monitor {

// For the simulated runtime: points VR_OVERRIDE at the runtime directory built
// with the monitor and the loader's config, log and path registry into a
// scratch directory. For the system runtime it leaves the loader's variables
// alone. A scene names HALVEX_SIM_SCENE either way (and empties an inherited
// HALVEX_SIM_REMOTE); --remote names HALVEX_SIM_REMOTE. Whatever was set is put
// back, and the scratch directory removed, when this object goes.
class RuntimeEnvironment {
 public:
  RuntimeEnvironment() = default;
  RuntimeEnvironment(const RuntimeEnvironment &) = delete;
  RuntimeEnvironment &operator=(const RuntimeEnvironment &) = delete;

  // Returns false with a message in `error` when it cannot be set up.
  bool setUp(const Options &options, std::string &error);

 private:
  hostkit::LoaderEnvironment loader_;
};

}  // namespace monitor

#endif  // HALVEX_MONITOR_RUNTIME_ENVIRONMENT_H
