#include "command_line/scene_check.h"

#if HALVEX_MONITOR_READS_SCENES
#include <simvr_scene/scene_files.h>
#else
#include <filesystem>
#include <system_error>
#endif

namespace monitor {

bool sceneReadable(const std::string &path, std::string &error) {
#if HALVEX_MONITOR_READS_SCENES
  const simvr::scene::ParseResult result = simvr::scene::loadSceneFile(path);
  if (result.scene) return true;
  error = result.error;
  return false;
#else
  std::error_code status;
  if (std::filesystem::is_regular_file(path, status)) return true;
  error = path + ": cannot read the scene: " +
          (status ? status.message() : std::string("not a regular file"));
  return false;
#endif
}

}  // namespace monitor
