#include "replayed_files.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace monitor {
namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kMaxSceneBytes = 16u << 20;  // as the simulated runtime reads

}  // namespace

std::vector<std::string> filesReplayedBy(const std::string &scenePath) {
  std::vector<std::string> files;
  std::error_code status;
  if (!fs::is_regular_file(scenePath, status) ||
      fs::file_size(scenePath, status) > kMaxSceneBytes) {
    return files;
  }
  std::ifstream in(scenePath, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const nlohmann::json scene = nlohmann::json::parse(text, nullptr, false);
  if (!scene.is_object() || !scene.contains("devices") || !scene["devices"].is_array()) {
    return files;
  }
  const fs::path directory = fs::path(scenePath).parent_path();
  for (const nlohmann::json &device : scene["devices"]) {
    if (!device.is_object() || !device.contains("motion")) continue;
    const nlohmann::json &motion = device["motion"];
    if (!motion.is_object() || !motion.contains("file") || !motion["file"].is_string()) continue;
    const fs::path file = motion["file"].get<std::string>();
    files.push_back((file.is_absolute() ? file : directory / file).string());
  }
  return files;
}

bool isReplayed(const std::string &output, const std::vector<std::string> &replayed) {
  for (const std::string &file : replayed) {
    std::error_code status;
    if (fs::equivalent(output, file, status)) return true;
  }
  return false;
}

}  // namespace monitor
