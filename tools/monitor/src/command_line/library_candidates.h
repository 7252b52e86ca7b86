// Where the monitor looks for libHalvex and for the simulated runtime. The
// monitor built in the tree looks in the build tree; the installed one only
// relative to its own file, so an installed tree works wherever it is put.
#ifndef HALVEX_MONITOR_LIBRARY_CANDIDATES_H
#define HALVEX_MONITOR_LIBRARY_CANDIDATES_H

#include <string>
#include <vector>

namespace monitor {

// The libHalvex files to try when no --library is given, in order: in the
// build tree the one built with the monitor; installed, the one in the libdir
// beside the monitor's bindir; then the soname through the loader's search
// path.
std::vector<std::string> defaultLibraryCandidates();

// The libHalvex files to try: `library` alone when given (--library), else
// the default ones.
std::vector<std::string> libraryCandidates(const std::string &library);

// The simulated runtime's directory (holding bin/linux64/vrclient.so) that
// belongs with this monitor. Empty, with a message in `error`, when there is
// none: built without it, or a missing module (with what to do about it).
std::string simulatedRuntimeDirectory(std::string &error);

}  // namespace monitor

#endif  // HALVEX_MONITOR_LIBRARY_CANDIDATES_H
