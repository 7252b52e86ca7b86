// The scene files the scene benchmarks connect to, written once into a
// scratch directory, and the scene texts they parse.
#ifndef HALVEX_BENCH_SCENE_COST_SCENES_H
#define HALVEX_BENCH_SCENE_COST_SCENES_H

#include <cstddef>
#include <string>

namespace halvex_bench {

// The largest scene file the simulated runtime reads.
constexpr size_t kSceneTextBytes = 16u << 20;
// Rows of one device in the keyframe file, about 20 MB of CSV.
constexpr size_t kKeyframeRows = 200000;
constexpr unsigned kLostIntervalsPerTracker = 5000;
constexpr unsigned kManyDevices = 63;

struct SceneFiles {
  std::string empty;           // no devices
  std::string minimalStatic;   // simvr/examples/minimal.json: three static devices
  std::string roomHeldStatic;  // the built-in room's eight devices, none moving
  std::string keyframesOne;    // one device replaying the keyframe file
  std::string keyframesMany;   // 63 devices replaying the same rows of it
  std::string trackers;        // 63 static trackers
  std::string trackersLost;    // the same, each losing its pose 5000 times
};

// Writes them into `directory`; exits with a message when a write fails.
SceneFiles writeSceneFiles(const std::string &directory);

// 16 MiB of scene text. The baseline, a flat scene: 63 trackers with as many
// pose-loss intervals as fit (accepted). The others are refused: arrays
// nested as deep as the text allows, objects likewise, one array of numbers,
// one array of empty objects, one string.
std::string flatSceneText();
std::string nestedArraysText();
std::string nestedObjectsText();
std::string numberArrayText();
std::string emptyObjectsText();
std::string longStringText();

}  // namespace halvex_bench

#endif  // HALVEX_BENCH_SCENE_COST_SCENES_H
