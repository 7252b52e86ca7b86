// Scene files from the file system; the parser itself only sees text. Reading
// one file is the platform's (regular_file_posix.cpp, regular_file_win32.cpp).
#include <simvr_scene/recording_file.h>
#include <simvr_scene/scene_files.h>

#include "bounded_text.h"

#include <recording_format/replay_limits.h>

#include <filesystem>

namespace simvr::scene {
namespace {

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
    if (!readFile(path, replay_limits::kMaxSceneFileBytes, text, error)) {
      result.error = printable(shortened(path) + ": cannot read the scene: " + error);
      return result;
    }
    const RecordingOpener fromDisk = [](const std::string &file, std::string &why) {
      return openRecordingFile(file, why);
    };
    return parseScene(text, path, directoryOf(path), fromDisk);
  } catch (...) {
    result.scene.reset();
    result.error = printable(shortened(path) + ": cannot read the scene: out of memory");
    return result;
  }
}

bool readFile(const std::string &path, size_t maxBytes, std::string &contents, std::string &error) {
  contents.clear();
  const PieceTaker append = [&contents](std::string_view piece, std::string &) {
    contents.append(piece);
    return true;
  };
  return readFilePieces(path, maxBytes, append, error);
}

}  // namespace simvr::scene
