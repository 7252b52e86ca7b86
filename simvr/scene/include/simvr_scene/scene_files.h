// Scenes from the file system: only regular files are read (a FIFO, socket,
// device or directory is refused before anything is read), each of bounded
// size.
#ifndef SIMVR_SCENE_SCENE_FILES_H
#define SIMVR_SCENE_SCENE_FILES_H

#include <simvr_scene/scene_parser.h>

#include <cstddef>
#include <string>

namespace simvr::scene {

// A scene file and the keyframe files it names, which are looked up relative
// to the scene file's directory.
ParseResult loadSceneFile(const std::string &path);

// Reads a whole regular file of at most `maxBytes` into `contents`; on
// failure sets `error` to the reason ("No such file or directory", "not a
// regular file (a FIFO)", "larger than 16 MiB", ...).
bool readFile(const std::string &path, size_t maxBytes, std::string &contents, std::string &error);

// The same file handed to `take` piece by piece (64 KiB at most each), so
// what is kept of it is up to the taker.
bool readFilePieces(const std::string &path, size_t maxBytes, const PieceTaker &take,
                    std::string &error);

}  // namespace simvr::scene

#endif  // SIMVR_SCENE_SCENE_FILES_H
