#include "runtime_environment.h"

#include "library_candidates.h"

namespace monitor {

bool RuntimeEnvironment::setUp(const Options &options, std::string &error) {
  if (!options.scene.empty()) loader_.set("HALVEX_SIM_SCENE", options.scene);
  // --scene names the room: a remote one the shell may name is put aside.
  if (!options.scene.empty()) loader_.set("HALVEX_SIM_REMOTE", "");
  if (!options.remote.empty()) loader_.set("HALVEX_SIM_REMOTE", options.remote);
  if (options.runtime == Runtime::System) return true;

  const std::string runtimeDirectory = simulatedRuntimeDirectory(error);
  if (runtimeDirectory.empty()) return false;
  return loader_.pointLoaderAt(runtimeDirectory, "halvex-monitor", error);
}

}  // namespace monitor
