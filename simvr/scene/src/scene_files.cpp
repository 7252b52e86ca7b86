// Scene files from the file system; the parser itself only sees text. Reading
// one file is the platform's (regular_file_posix.cpp, regular_file_win32.cpp).
#include <simvr_scene/scene_files.h>

#include "bounded_text.h"

#include <filesystem>

namespace simvr::scene {
namespace {

constexpr size_t kMaxSceneFileBytes = 16u << 20;
constexpr size_t kMaxKeyframeFileBytes = 64u << 20;

// By the platform's rules: on Windows a backslash separates too.
std::string directoryOf(const std::string &path) {
  return std::filesystem::path(path).parent_path().string();
}

}  // namespace

ParseResult loadSceneFile(const std::string &path) {
  ParseResult result;
  try {
    std::string text;
    std::string error;
    if (!readFile(path, kMaxSceneFileBytes, text, error)) {
      result.error = printable(shortened(path) + ": cannot read the scene: " + error);
      return result;
    }
    const FileReader fromDisk = [](const std::string &file, std::string &contents,
                                   std::string &why) {
      return readFile(file, kMaxKeyframeFileBytes, contents, why);
    };
    return parseScene(text, path, directoryOf(path), fromDisk);
  } catch (...) {
    result.scene.reset();
    result.error = printable(shortened(path) + ": cannot read the scene: out of memory");
    return result;
  }
}

}  // namespace simvr::scene
