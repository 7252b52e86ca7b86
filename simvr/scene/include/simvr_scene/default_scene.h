// The scene served when no scene file is named: simvr/examples/default.json,
// built in.
#ifndef SIMVR_SCENE_DEFAULT_SCENE_H
#define SIMVR_SCENE_DEFAULT_SCENE_H

#include <simvr_scene/scene_parser.h>

#include <string_view>

namespace simvr::scene {

inline constexpr const char *kDefaultSceneName = "built-in default scene";

std::string_view defaultSceneJson();
ParseResult defaultScene();

}  // namespace simvr::scene

#endif  // SIMVR_SCENE_DEFAULT_SCENE_H
