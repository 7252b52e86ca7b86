#include "print_env.h"

#include <dlfcn.h>
#include <link.h>
#include <signal.h>

#include <hostkit/halvex_binding.h>
#include <hostkit/loader_environment.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "exit_codes.h"
#include "library_candidates.h"
#include "scene_check.h"

namespace monitor {
namespace {

namespace fs = std::filesystem;

// The file the dynamic loader opened for `library`, absolute: a bare soname
// is resolved through the loader's search path as it was.
std::string loadedFile(const hostkit::BoundHalvex &library) {
  struct link_map *map = nullptr;
  if (dlinfo(library.handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr &&
      map->l_name != nullptr && map->l_name[0] == '/') {
    return map->l_name;
  }
  std::error_code status;
  const fs::path absolute = fs::absolute(library.path, status);
  return status ? library.path : absolute.lexically_normal().string();
}

// `file` as an absolute path; empty when it is no regular file.
std::string absoluteFile(const std::string &file) {
  std::error_code status;
  const fs::path absolute = fs::absolute(file, status);
  if (status || !fs::is_regular_file(absolute, status)) return "";
  return absolute.lexically_normal().string();
}

// All of `text` on standard output, flushed; false with the reason in `why`.
bool writeAll(const std::string &text, std::string &why) {
  errno = 0;
  if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return true;
  why = errno != 0 ? std::strerror(errno) : "write error";
  return false;
}

// One shell word that stands for `value` exactly, whatever it holds: the
// value in single quotes, each single quote written as '\''.
std::string shellQuoted(const std::string &value) {
  std::string quoted = "'";
  for (const char c : value) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace

int printEnvironment(const Options &options) {
  // A closed pipe is a write error reported below, not a silent death.
  signal(SIGPIPE, SIG_IGN);
  std::string error;
  if (!options.scene.empty() && !sceneReadable(options.scene, error)) {
    return fail(kBadScene, "--scene: " + error);
  }
  const std::string scene = options.scene.empty() ? "" : absoluteFile(options.scene);
  const std::optional<hostkit::BoundHalvex> library =
      hostkit::bindHalvex(libraryCandidates(options.library), error);
  if (!library) return fail(kBadLibrary, error);

  std::vector<std::pair<std::string, std::string>> variables;
  std::optional<hostkit::LoaderScratch> scratch;
  if (options.runtime == Runtime::Simulated) {
    const std::string runtimeDirectory = simulatedRuntimeDirectory(error);
    if (runtimeDirectory.empty()) return fail(kSetupFailed, error);
    scratch = hostkit::makeLoaderScratch("halvex-env", error);
    if (!scratch) return fail(kSetupFailed, error);
    variables = hostkit::loaderVariables(runtimeDirectory, *scratch);
  }
  variables.emplace_back("HALVEX_LIBRARY", loadedFile(*library));
  if (!scene.empty()) variables.emplace_back("HALVEX_SIM_SCENE", scene);
  if (!options.remote.empty()) variables.emplace_back("HALVEX_SIM_REMOTE", options.remote);

  std::string text;
  for (const auto &[name, value] : variables) {
    text += "export " + name + "=" + shellQuoted(value) + "\n";
  }
  std::string why;
  if (!writeAll(text, why)) {
    // Nobody will use the scratch directory of lines that never arrived.
    std::error_code ignored;
    if (scratch) fs::remove_all(scratch->directory, ignored);
    return fail(kWriteFailed, "cannot write the environment to standard output: " + why);
  }
  return kDone;
}

}  // namespace monitor
