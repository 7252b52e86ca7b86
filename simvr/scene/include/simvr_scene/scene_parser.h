// Reads a scene from JSON, strictly: anything it does not understand is
// refused with one message naming the file, the place and the problem. It
// never throws.
#ifndef SIMVR_SCENE_SCENE_PARSER_H
#define SIMVR_SCENE_SCENE_PARSER_H

#include <simvr_scene/recording_file.h>
#include <simvr_scene/scene.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace simvr::scene {

// Arrays and objects nest at most this deep in a scene (a scene itself needs
// five levels); deeper input is refused at the first level too many, before
// the parser builds anything more of it.
inline constexpr size_t kMaxSceneNesting = 64;
// A scene holds at most this many JSON values (numbers, strings, arrays,
// objects...; keys not counted): more than the densest scene of 16 MiB
// (2.8 million, all in one-second pose-loss intervals) can hold, so only
// text that is no scene is refused, once it reaches the value too many.
// That bounds the parsed document at a few times the size of a flat scene.
inline constexpr size_t kMaxSceneValues = size_t{1} << 22;

struct ParseResult {
  std::optional<Scene> scene;
  std::string error;  // "<file>: <place>: <problem>" when there is no scene
  // Keyframe files read: each file once, by whatever names and paths the
  // scene gives it (the same device and inode are the same file).
  size_t keyframeFilesRead = 0;
};

// Reads a whole file into `contents`; on failure sets `error` to the reason.
using FileReader =
    std::function<bool(const std::string &path, std::string &contents, std::string &error)>;

// Takes a file's contents one piece after another; false with `error` set
// stops the reading.
using PieceTaker = std::function<bool(std::string_view piece, std::string &error)>;
// Hands the contents of a file of at most `maxBytes` to `take` piece by
// piece, in order; false with `error` set when the file cannot be read or
// `take` stopped. A recording is read so: only its rows are held, never its text.
using PieceReader = std::function<bool(const std::string &path, size_t maxBytes,
                                       const PieceTaker &take, std::string &error)>;

// `sceneName` names the scene in messages; keyframe and event files are
// looked up relative to `directory` (empty: the working directory) and
// opened through `open`, which the replay keeps reading a long keyframe
// file through.
ParseResult parseScene(std::string_view json, const std::string &sceneName,
                       const std::string &directory, const RecordingOpener &open);
// The same, each file read through `readPieces` and held as text.
ParseResult parseScene(std::string_view json, const std::string &sceneName,
                       const std::string &directory, const PieceReader &readPieces);
// The same, each file read whole through `readFile` and handed on in one piece.
ParseResult parseScene(std::string_view json, const std::string &sceneName,
                       const std::string &directory, const FileReader &readFile);

}  // namespace simvr::scene

#endif  // SIMVR_SCENE_SCENE_PARSER_H
