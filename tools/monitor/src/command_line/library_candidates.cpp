#include "command_line/library_candidates.h"

#include <hostkit/process_environment.h>

#include <filesystem>
#include <system_error>

// Paths are joined as std::filesystem joins them, with the platform's
// separator: a Windows path stays all backslashes.
//
// Built twice: with HALVEX_MONITOR_BUILD_TREE for the monitor in the build
// tree, which names the build tree's files, and without it for the installed
// monitor, which names only paths relative to its own directory.

namespace monitor {
namespace {

#ifndef HALVEX_MONITOR_BUILD_TREE
// PREFIX/<libdir> of the installed tree this monitor sits in, from the
// running executable's path with symbolic links resolved; empty if the kernel
// does not say.
std::string installedLibraryDirectory() {
  const std::filesystem::path executable = hostkit::runningExecutable();
  if (!executable.has_parent_path()) return {};
  const std::filesystem::path directory =
      executable.parent_path() / HALVEX_MONITOR_LIBDIR_FROM_BINDIR;
  return directory.lexically_normal().string();
}
#endif

}  // namespace

std::vector<std::string> defaultLibraryCandidates() {
  std::vector<std::string> candidates;
#ifdef HALVEX_MONITOR_BUILD_TREE
  candidates.emplace_back(HALVEX_MONITOR_BUILD_LIBRARY);
#else
  const std::string libraryDirectory = installedLibraryDirectory();
  if (!libraryDirectory.empty()) {
    candidates.push_back(
        (std::filesystem::path(libraryDirectory) / HALVEX_MONITOR_LIBRARY_NAME).string());
  }
#endif
  candidates.emplace_back(HALVEX_MONITOR_LIBRARY_NAME);
  return candidates;
}

std::vector<std::string> libraryCandidates(const std::string &library) {
  return library.empty() ? defaultLibraryCandidates() : std::vector<std::string>{library};
}

std::string simulatedRuntimeDirectory(std::string &error) {
#if !HALVEX_MONITOR_HAS_SIMULATOR
  error = "this monitor was built without the simulated runtime; use --runtime system";
  return {};
#else
#ifdef HALVEX_MONITOR_BUILD_TREE
  const std::string directory = HALVEX_MONITOR_SIMVR_RUNTIME_DIR;
  const char *hint = "build the target simvr_vrclient";
#else
  const std::string libraryDirectory = installedLibraryDirectory();
  if (libraryDirectory.empty()) {
    error = "cannot find the simulated runtime: the system does not say where this monitor is";
    return {};
  }
  const std::string directory =
      (std::filesystem::path(libraryDirectory) / HALVEX_MONITOR_SIMVR_RUNTIME_FROM_LIBDIR)
          .lexically_normal()
          .string();
  const char *hint = "install Halvex with its simulated runtime, or use --runtime system";
#endif
  // Where the loader finds the runtime module inside a runtime directory.
#ifdef _WIN32
  const std::string module =
      (std::filesystem::path(directory) / "bin" / "vrclient_x64.dll").string();
#else
  const std::string module =
      (std::filesystem::path(directory) / "bin" / "linux64" / "vrclient.so").string();
#endif
  std::error_code status;
  if (!std::filesystem::is_regular_file(module, status)) {
    error = "the simulated runtime is missing: no " + module + " (" + hint + ")";
    return {};
  }
  return directory;
#endif
}

}  // namespace monitor
