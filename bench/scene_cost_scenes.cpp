#include "scene_cost_scenes.h"

#include <keyframe_format/keyframe_format.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace halvex_bench {
namespace {

void write(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  if (!out) {
    std::fprintf(stderr, "halvex bench: cannot write %s\n", path.c_str());
    std::exit(2);
  }
}

std::string readSource(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) {
    std::fprintf(stderr, "halvex bench: cannot read %s\n", path.c_str());
    std::exit(2);
  }
  return text.str();
}

std::string keyframeText() {
  std::string text = std::string(keyframe_format::kHeader) + "\n";
  for (size_t i = 0; i < kKeyframeRows; ++i) {
    const double t = 0.001 * static_cast<double>(i);
    keyframe_format::appendRow(text, {t, 1, 0.123456789 + t * 1e-3, 1.23456789, -0.5 + t * 1e-4,
                                      0.999999881, 0.000123456789, -0.000234567891, 0.0004});
  }
  return text;
}

std::string keyframeScene(unsigned devices) {
  std::string text = "{\"devices\": [\n";
  for (unsigned d = 1; d <= devices; ++d) {
    text += "{\"index\": " + std::to_string(d) +
            ", \"class\": \"generic_tracker\", \"motion\": {\"type\": \"keyframes\", "
            "\"file\": \"rows.csv\", \"device\": 1, \"loop\": true}}";
    text += d < devices ? ",\n" : "\n";
  }
  return text + "]}\n";
}

// Trackers 1..63 at rising heights; with `lost`, each loses its pose for a
// second in every other second of its first 10000.
std::string trackerScene(bool lost) {
  std::string text = "{\"devices\": [\n";
  for (unsigned d = 1; d <= kManyDevices; ++d) {
    text += "{\"index\": " + std::to_string(d) +
            ", \"class\": \"generic_tracker\", \"motion\": {\"type\": \"static\", "
            "\"position\": [0.5, " +
            std::to_string(0.01 * d) + ", 0.5]}";
    if (lost) {
      text += ", \"pose_lost\": [";
      for (unsigned i = 0; i < kLostIntervalsPerTracker; ++i) {
        text += (i == 0 ? "" : ",") + std::string("{\"from\": ") + std::to_string(2 * i + 1) +
                ", \"to\": " + std::to_string(2 * i + 2) + "}";
      }
      text += "]";
    }
    text += d < kManyDevices ? "},\n" : "}\n";
  }
  return text + "]}\n";
}

}  // namespace

SceneFiles writeSceneFiles(const std::string &directory) {
  SceneFiles files;
  files.empty = directory + "/empty.json";
  files.minimalStatic = directory + "/minimal.json";
  files.keyframesOne = directory + "/keyframes-1.json";
  files.keyframesMany = directory + "/keyframes-63.json";
  files.trackers = directory + "/trackers.json";
  files.trackersLost = directory + "/trackers-lost.json";
  write(files.empty, "{\"devices\": []}\n");
  write(files.minimalStatic, readSource(HALVEX_MINIMAL_SCENE));
  write(directory + "/rows.csv", keyframeText());
  write(files.keyframesOne, keyframeScene(1));
  write(files.keyframesMany, keyframeScene(kManyDevices));
  write(files.trackers, trackerScene(false));
  write(files.trackersLost, trackerScene(true));
  return files;
}

std::string flatSceneText() {
  std::string text = "{\"devices\": [], \"description\": [0";
  while (text.size() + 4 < kSceneTextBytes) text += ",0";
  return text + "]}";
}

std::string nestedArraysText() { return std::string(kSceneTextBytes, '['); }

std::string nestedObjectsText() {
  std::string text;
  text.reserve(kSceneTextBytes);
  while (text.size() + 6 <= kSceneTextBytes) text += "{\"a\": ";
  return text;
}

}  // namespace halvex_bench
