// Feeds arbitrary bytes to the scene parser. Input: scene JSON, optionally
// followed by a line "@@@@" and the text every keyframe file reads as, so the
// CSV reader is fuzzed behind the parser. A crash, a sanitizer report or an
// exception out of parseScene is a finding.
#include "scene_parser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view input(reinterpret_cast<const char *>(data), size);
  const std::string_view separator = "\n@@@@\n";
  const size_t split = input.find(separator);
  const std::string_view json = input.substr(0, split);
  const std::string csv(split == std::string_view::npos ? std::string_view{}
                                                        : input.substr(split + separator.size()));
  const simvr::scene::FileReader reader = [&csv](const std::string &path, std::string &contents,
                                                 std::string &error) {
    if (path == "scenes/missing.csv") {
      error = "No such file or directory";
      return false;
    }
    contents = csv;
    return true;
  };
  const simvr::scene::ParseResult result =
      simvr::scene::parseScene(json, "fuzz.json", "scenes", reader);
  // Exactly one of a scene and a message.
  if (result.scene.has_value() == !result.error.empty()) std::abort();
  return 0;
}
