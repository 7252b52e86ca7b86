#include "command_line/print_env.h"

#include <hostkit/dynamic_library.h>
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

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "command_line/exit_codes.h"
#include "command_line/library_candidates.h"
#include "command_line/scene_check.h"
#include "command_line/shown_value.h"
#include "platform/run_signals.h"

#include <number_text/number_text.h>

namespace monitor {
namespace {

namespace fs = std::filesystem;

// The file the dynamic loader opened for `library`, absolute: a bare soname
// is resolved through the loader's search path as it was.
std::string loadedFile(const hostkit::BoundHalvex &library) {
  const std::string loaded = hostkit::fileOfLibrary(library.handle);
  if (!loaded.empty()) return loaded;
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
// Its bytes as they are: on Windows the C runtime would otherwise end every
// line with CR LF, which a POSIX shell there (Git Bash, MSYS) keeps as the
// last character of each value.
bool writeAll(const std::string &text, std::string &why) {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  errno = 0;
  if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return true;
  why = errno != 0 ? std::strerror(errno) : "write error";
  return false;
}

// A word that stands for `value` exactly, whatever it holds, in single quotes:
// for sh each single quote written as '\'', for PowerShell doubled.
std::string singleQuoted(const std::string &value, const char *quote) {
  std::string quoted = "'";
  for (const char c : value) {
    if (c == '\'') {
      quoted += quote;
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// How `shell` ends a line: sh takes a CR as part of the value, cmd.exe and
// PowerShell read the CR LF of Windows' text files.
const char *lineEnd(EnvShell shell) { return shell == EnvShell::Sh ? "\n" : "\r\n"; }

// The line that sets NAME to `value` in `shell`; false when cmd.exe could not
// be given the value exactly (a double quote, a line end or a percent sign,
// which `set "NAME=value"` would take as syntax).
bool assignment(EnvShell shell, const std::string &name, const std::string &value,
                std::string &line) {
  switch (shell) {
    case EnvShell::Sh:
      line = "export " + name + "=" + singleQuoted(value, "'\\''");
      return true;
    case EnvShell::PowerShell:
      line = "$env:" + name + " = " + singleQuoted(value, "''");
      return true;
    case EnvShell::Cmd:
      if (value.find_first_of("\"\r\n%") != std::string::npos) return false;
      line = "set \"" + name + "=" + value + "\"";
      return true;
  }
  return false;
}

}  // namespace

int printEnvironment(const Options &options) {
  // A closed pipe is a write error reported below, not a silent death.
  ignoreBrokenPipe();
  std::string error;
  if (!options.scene.empty() && !sceneReadable(options.scene, error)) {
    return fail(kBadScene, "--scene: " + error);
  }
  const std::string scene = options.scene.empty() ? "" : absoluteFile(options.scene);
  const std::optional<hostkit::BoundHalvex> library =
      hostkit::findHalvex(libraryCandidates(options.library), error);
  if (!library) return fail(kBadLibrary, error);

  std::vector<std::pair<std::string, std::string>> variables;
  std::optional<hostkit::LoaderScratch> scratch;
  if (options.runtime == Runtime::Simulated) {
    const std::string runtimeDirectory = simulatedRuntimeDirectory(error);
    if (runtimeDirectory.empty()) return fail(kSetupFailed, error);
    // One directory per user, reused: the lines point into it for as long as
    // the shell keeps them, and a call per shell adds none.
    scratch = hostkit::userLoaderScratch("halvex-env", error);
    if (!scratch) return fail(kSetupFailed, error);
    variables = hostkit::loaderVariables(runtimeDirectory, *scratch);
  }
  variables.emplace_back("HALVEX_LIBRARY", loadedFile(*library));
  if (!scene.empty()) variables.emplace_back("HALVEX_SIM_SCENE", scene);
  // As the monitor does with --scene: a remote room named before is put aside.
  if (!scene.empty()) variables.emplace_back("HALVEX_SIM_REMOTE", "");
  if (options.from) variables.emplace_back("HALVEX_SIM_FROM", number_text::shortest(*options.from));
  if (!options.remote.empty()) variables.emplace_back("HALVEX_SIM_REMOTE", options.remote);

  std::string text;
  for (const auto &[name, value] : variables) {
    std::string line;
    if (!assignment(options.envShell, name, value, line)) {
      return fail(kSetupFailed, "--print-env=cmd: " + name + " would be '" + shownValue(value) +
                                    "', which cmd.exe's set cannot take as it is (a \", % or "
                                    "line end): use powershell or sh");
    }
    text += line;
    text += lineEnd(options.envShell);
  }
  std::string why;
  if (!writeAll(text, why)) {
    return fail(kWriteFailed, "cannot write the environment to standard output: " + why);
  }
  return kDone;
}

}  // namespace monitor
