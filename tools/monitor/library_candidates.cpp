#include "library_candidates.h"

#include <unistd.h>

#include <climits>

namespace monitor {
namespace {

std::string executableDirectory() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (length <= 0) return {};
  const std::string executable(path, static_cast<size_t>(length));
  const size_t slash = executable.rfind('/');
  return slash == std::string::npos ? std::string() : executable.substr(0, slash);
}

}  // namespace

std::vector<std::string> defaultLibraryCandidates() {
  std::vector<std::string> candidates{HALVEX_MONITOR_BUILD_LIBRARY};
  const std::string directory = executableDirectory();
  if (!directory.empty()) {
    candidates.push_back(directory + "/" HALVEX_MONITOR_LIBDIR_FROM_BINDIR
                                     "/" HALVEX_MONITOR_LIBRARY_NAME);
  }
  candidates.emplace_back(HALVEX_MONITOR_INSTALL_LIBDIR "/" HALVEX_MONITOR_LIBRARY_NAME);
  candidates.emplace_back(HALVEX_MONITOR_LIBRARY_NAME);
  return candidates;
}

}  // namespace monitor
