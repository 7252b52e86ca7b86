#include "command_line/runtime_environment.h"

#include "command_line/library_candidates.h"

#include <number_text/number_text.h>

namespace monitor {

bool RuntimeEnvironment::setUp(const Options &options, std::string &error) {
  if (!options.scene.empty()) loader_.set("HALVEX_SIM_SCENE", options.scene);
  // --scene names the room: a remote one the shell may name is put aside.
  if (!options.scene.empty()) loader_.set("HALVEX_SIM_REMOTE", "");
  if (!options.remote.empty()) loader_.set("HALVEX_SIM_REMOTE", options.remote);
  // The start a shell may name is put aside as well: a run starts where it says.
  loader_.set("HALVEX_SIM_FROM", options.from ? number_text::shortest(*options.from) : "");
  if (options.runtime == Runtime::System) return true;

  const std::string runtimeDirectory = simulatedRuntimeDirectory(error);
  if (runtimeDirectory.empty()) return false;
  return loader_.pointLoaderAt(runtimeDirectory, "halvex-monitor", error);
}

}  // namespace monitor
