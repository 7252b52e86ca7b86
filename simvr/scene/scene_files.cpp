// Scene files from the file system; the parser itself only sees text.
#include "scene_parser.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace simvr::scene {
namespace {

constexpr size_t kMaxSceneFileBytes = 16u << 20;
constexpr size_t kMaxKeyframeFileBytes = 64u << 20;

struct FileCloser {
  void operator()(std::FILE *f) const { std::fclose(f); }
};

// By the platform's rules: on Windows a backslash separates too.
std::string directoryOf(const std::string &path) {
  return std::filesystem::path(path).parent_path().string();
}

}  // namespace

bool readFile(const std::string &path, size_t maxBytes, std::string &contents, std::string &error) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    error = std::strerror(errno);
    return false;
  }
  contents.clear();
  char buffer[65536];
  while (true) {
    const size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
    if (n > 0) {
      if (contents.size() + n > maxBytes) {
        error = "larger than " + std::to_string(maxBytes >> 20) + " MiB";
        return false;
      }
      contents.append(buffer, n);
    }
    if (n < sizeof buffer) break;
  }
  if (std::ferror(file.get())) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

ParseResult loadSceneFile(const std::string &path) {
  ParseResult result;
  try {
    std::string text;
    std::string error;
    if (!readFile(path, kMaxSceneFileBytes, text, error)) {
      result.error = path + ": cannot read the scene: " + error;
      return result;
    }
    const FileReader fromDisk = [](const std::string &file, std::string &contents,
                                   std::string &why) {
      return readFile(file, kMaxKeyframeFileBytes, contents, why);
    };
    return parseScene(text, path, directoryOf(path), fromDisk);
  } catch (...) {
    result.scene.reset();
    result.error = path + ": cannot read the scene: out of memory";
    return result;
  }
}

}  // namespace simvr::scene
