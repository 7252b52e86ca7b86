// Where the monitor looks for libHalvex when no --library is given.
#ifndef HALVEX_MONITOR_LIBRARY_CANDIDATES_H
#define HALVEX_MONITOR_LIBRARY_CANDIDATES_H

#include <string>
#include <vector>

namespace monitor {

// In order: the one built with it, the one installed beside it, the installed
// libdir, then the soname through the dynamic loader's search path.
std::vector<std::string> defaultLibraryCandidates();

}  // namespace monitor

#endif  // HALVEX_MONITOR_LIBRARY_CANDIDATES_H
