// Replays fuzzer inputs through scene_parser_fuzzer.cpp's entry point without
// libFuzzer, so that every build (Release, the sanitizers', Windows) runs the
// corpus kept in corpus/ through the same parser, engine and checks. Usage:
// scene_corpus_replay FILE_OR_DIRECTORY...; the files of a directory are taken
// in name order. A broken check aborts, as it does under the fuzzer; a file
// that cannot be read is a message naming it and exit status 1.
#include <simvr_scene/scene_files.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

namespace fs = std::filesystem;

// The fuzz stage's -max_len, with room: no input of the corpus is longer.
constexpr size_t kMaxInputBytes = size_t{1} << 20;

bool replay(const fs::path &file) {
  std::string bytes, error;
  if (!simvr::scene::readFile(file.string(), kMaxInputBytes, bytes, error)) {
    std::fprintf(stderr, "scene_corpus_replay: %s: %s\n", file.string().c_str(), error.c_str());
    return false;
  }
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: scene_corpus_replay FILE_OR_DIRECTORY...\n");
    return 2;
  }
  size_t replayed = 0;
  for (int i = 1; i < argc; ++i) {
    const fs::path given(argv[i]);
    std::vector<fs::path> files;
    std::error_code error;
    if (fs::is_directory(given, error)) {
      for (fs::directory_iterator it(given, error), end; !error && it != end; it.increment(error))
        files.push_back(it->path());
      if (error) {
        std::fprintf(stderr, "scene_corpus_replay: %s: %s\n", argv[i], error.message().c_str());
        return 1;
      }
      std::sort(files.begin(), files.end());
      if (files.empty()) {
        std::fprintf(stderr, "scene_corpus_replay: %s: no input in the directory\n", argv[i]);
        return 1;
      }
    } else {
      files.push_back(given);
    }
    for (const fs::path &file : files) {
      if (!replay(file)) return 1;
      ++replayed;
    }
  }
  std::printf("scene_corpus_replay: %zu inputs replayed\n", replayed);
  return 0;
}
