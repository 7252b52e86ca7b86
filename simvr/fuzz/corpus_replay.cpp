// Replays fuzzer inputs through the entry point of the fuzzer it is linked
// with (scene_parser_fuzzer.cpp, or one of the remote room's in
// simvr/remote/fuzz) without libFuzzer, so that every build (Release, the
// sanitizers', Windows) runs the corpus kept in the tree through the same code
// and checks. Usage: PROGRAM FILE_OR_DIRECTORY...; the files of a directory are taken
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

const char *program = "corpus_replay";  // the program's file name, for messages

bool replay(const fs::path &file) {
  std::string bytes, error;
  if (!simvr::scene::readFile(file.string(), kMaxInputBytes, bytes, error)) {
    std::fprintf(stderr, "%s: %s: %s\n", program, file.string().c_str(), error.c_str());
    return false;
  }
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  static const std::string name = argc > 0 ? fs::path(argv[0]).stem().string() : program;
  program = name.c_str();
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE_OR_DIRECTORY...\n", program);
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
        std::fprintf(stderr, "%s: %s: %s\n", program, argv[i], error.message().c_str());
        return 1;
      }
      std::sort(files.begin(), files.end());
      if (files.empty()) {
        std::fprintf(stderr, "%s: %s: no input in the directory\n", program, argv[i]);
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
  std::printf("%s: %zu inputs replayed\n", program, replayed);
  return 0;
}
