#include "scene_cost_scenes.h"

#include <recording_format/keyframe_format.h>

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

// The built-in room's devices, classes and roles, each held where it starts.
std::string roomHeldStatic() {
  const char *devices[] = {
      R"("index": 0, "class": "hmd", "motion": {"type": "static", "position": [0.04, 1.7, 0]})",
      R"("index": 1, "class": "tracking_reference", "motion": {"type": "static", "position": [-2.2, 2.5, -2.2]})",
      R"("index": 2, "class": "tracking_reference", "motion": {"type": "static", "position": [2.2, 2.5, 2.2]})",
      R"("index": 3, "class": "controller", "role": "left_hand", "motion": {"type": "static", "position": [-0.3, 1, -0.3]})",
      R"("index": 4, "class": "controller", "role": "right_hand", "motion": {"type": "static", "position": [0.36, 1.05, -0.4]})",
      R"("index": 5, "class": "generic_tracker", "motion": {"type": "static", "position": [-0.6, 0.1, 0.8]})",
      R"("index": 6, "class": "generic_tracker", "motion": {"type": "static", "position": [1.2, 1, 0]})",
      R"("index": 7, "class": "generic_tracker", "motion": {"type": "static", "position": [0.1, 1.5, 0.5]})",
  };
  std::string text = "{\"devices\": [\n";
  for (const char *device : devices)
    text += std::string(text.size() > 20 ? ",\n{" : "{") + device + "}";
  return text + "\n]}\n";
}

}  // namespace

SceneFiles writeSceneFiles(const std::string &directory) {
  SceneFiles files;
  files.empty = directory + "/empty.json";
  files.minimalStatic = directory + "/minimal.json";
  files.roomHeldStatic = directory + "/room-held-static.json";
  files.keyframesOne = directory + "/keyframes-1.json";
  files.keyframesMany = directory + "/keyframes-63.json";
  files.trackers = directory + "/trackers.json";
  files.trackersLost = directory + "/trackers-lost.json";
  write(files.empty, "{\"devices\": []}\n");
  write(files.minimalStatic, readSource(HALVEX_MINIMAL_SCENE));
  write(files.roomHeldStatic, roomHeldStatic());
  write(directory + "/rows.csv", keyframeText());
  write(files.keyframesOne, keyframeScene(1));
  write(files.keyframesMany, keyframeScene(kManyDevices));
  write(files.trackers, trackerScene(false));
  write(files.trackersLost, trackerScene(true));
  return files;
}

std::string flatSceneText() {
  const std::string interval = "{\"from\": 1234.5, \"to\": 1235.25}";
  const size_t perTracker = (kSceneTextBytes - 8192) / kManyDevices / (interval.size() + 1);
  std::string text = "{\"devices\": [\n";
  for (unsigned d = 1; d <= kManyDevices; ++d) {
    text += "{\"index\": " + std::to_string(d) +
            ", \"class\": \"generic_tracker\", \"motion\": {\"type\": \"static\", "
            "\"position\": [0.5, 1, 0.5]}, \"pose_lost\": [";
    for (size_t i = 0; i < perTracker; ++i) text += (i == 0 ? "" : ",") + interval;
    text += d < kManyDevices ? "]},\n" : "]}\n";
  }
  text += "]}";
  text.resize(kSceneTextBytes, ' ');
  return text;
}

std::string numberArrayText() {
  std::string text = "[0";
  while (text.size() + 3 <= kSceneTextBytes) text += ",0";
  return text + "]";
}

std::string emptyObjectsText() {
  std::string text = "[{}";
  while (text.size() + 4 <= kSceneTextBytes) text += ",{}";
  return text + "]";
}

std::string longStringText() { return "\"" + std::string(kSceneTextBytes - 2, 's') + "\""; }

std::string nestedArraysText() { return std::string(kSceneTextBytes, '['); }

std::string nestedObjectsText() {
  std::string text;
  text.reserve(kSceneTextBytes);
  while (text.size() + 6 <= kSceneTextBytes) text += "{\"a\": ";
  return text;
}

}  // namespace halvex_bench
