#include "command_line/replayed_files.h"

#include <recording_format/replay_limits.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace monitor {
namespace {

namespace fs = std::filesystem;

fs::path beside(const fs::path &directory, const std::string &name) {
  const fs::path file = name;
  return file.is_absolute() ? file : directory / file;
}

}  // namespace

std::vector<std::string> filesReplayedBy(const std::string &scenePath) {
  std::vector<std::string> files;
  std::error_code status;
  if (!fs::is_regular_file(scenePath, status) ||
      fs::file_size(scenePath, status) > replay_limits::kMaxSceneFileBytes) {
    return files;
  }
  std::ifstream in(scenePath, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const nlohmann::json scene = nlohmann::json::parse(text, nullptr, false);
  if (!scene.is_object()) return files;
  const fs::path directory = fs::path(scenePath).parent_path();
  if (scene.contains("event_file") && scene["event_file"].is_string()) {
    files.push_back(beside(directory, scene["event_file"].get<std::string>()).string());
  }
  if (!scene.contains("devices") || !scene["devices"].is_array()) return files;
  for (const nlohmann::json &device : scene["devices"]) {
    if (!device.is_object() || !device.contains("motion")) continue;
    const nlohmann::json &motion = device["motion"];
    if (!motion.is_object() || !motion.contains("file") || !motion["file"].is_string()) continue;
    files.push_back(beside(directory, motion["file"].get<std::string>()).string());
  }
  return files;
}

}  // namespace monitor
