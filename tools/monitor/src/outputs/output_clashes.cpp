#include "outputs/output_clashes.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "command_line/replayed_files.h"
#include "outputs/scene_recorder.h"

namespace monitor {
namespace {

namespace fs = std::filesystem;

struct NamedFile {
  std::string path;
  std::string role;  // how the run came to it: "--csv", "the scene", ...
};

// The scene the simulated runtime will read: --scene, else the environment's.
std::string sceneOf(const Options &options) {
  if (options.runtime != Runtime::Simulated) return "";
  if (!options.scene.empty()) return options.scene;
  const char *inherited = std::getenv("HALVEX_SIM_SCENE");
  return inherited != nullptr ? inherited : "";
}

std::vector<NamedFile> outputsOf(const Options &options) {
  std::vector<NamedFile> outputs;
  if (!options.csv.empty()) outputs.push_back({options.csv, "--csv"});
  if (!options.record.empty()) {
    outputs.push_back({options.record, "--record's scene"});
    outputs.push_back({keyframeFileOf(options.record), "--record's poses"});
    outputs.push_back({eventFileOf(options.record), "--record's events"});
  }
  return outputs;
}

std::vector<NamedFile> inputsOf(const Options &options) {
  std::vector<NamedFile> inputs;
  const std::string scene = sceneOf(options);
  if (scene.empty()) return inputs;
  inputs.push_back({scene, "the scene being replayed"});
  for (const std::string &file : filesReplayedBy(scene)) {
    inputs.push_back({file, "a file the scene " + scene + " replays"});
  }
  return inputs;
}

// The file a name comes to, for names of files that do not exist yet: its
// absolute path with the links of the part that exists resolved.
fs::path placeOf(const std::string &name) {
  std::error_code status;
  const fs::path absolute = fs::absolute(name, status);
  if (status) return name;
  const fs::path resolved = fs::weakly_canonical(absolute, status);
  return status ? absolute.lexically_normal() : resolved;
}

bool sameFile(const std::string &a, const std::string &b) {
  std::error_code status;
  // Both there: the same file by any name, hard links too.
  if (fs::equivalent(a, b, status)) return true;
  if (!status) return false;
  return placeOf(a) == placeOf(b);
}

// A device or FIFO that exists is written directly and replaced by nothing:
// two outputs to /dev/null destroy nothing.
bool isSpecial(const std::string &path) {
  std::error_code status;
  return fs::exists(path, status) && !fs::is_regular_file(path, status) &&
         !fs::is_directory(path, status);
}

std::string refusal(const NamedFile &output, const std::string &what) {
  return "will not write " + output.path + " (" + output.role + "): it is " + what +
         "; nothing was written (name another file)";
}

}  // namespace

std::string outputClash(const Options &options) {
  const std::vector<NamedFile> outputs = outputsOf(options);
  const std::vector<NamedFile> inputs = inputsOf(options);
  for (size_t i = 0; i < outputs.size(); ++i) {
    for (const NamedFile &input : inputs) {
      if (sameFile(outputs[i].path, input.path)) {
        return refusal(
            outputs[i],
            input.role + (input.path != outputs[i].path ? " (" + input.path + ")" : std::string()));
      }
    }
    if (isSpecial(outputs[i].path)) continue;
    for (size_t j = 0; j < i; ++j) {
      if (sameFile(outputs[i].path, outputs[j].path)) {
        return refusal(outputs[i], "also " + outputs[j].role + " (" + outputs[j].path + ")");
      }
    }
  }
  return "";
}

}  // namespace monitor
