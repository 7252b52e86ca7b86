// The process environment and scratch directories, the platform's way.
#ifndef HALVEX_HOSTKIT_PROCESS_ENVIRONMENT_H
#define HALVEX_HOSTKIT_PROCESS_ENVIRONMENT_H

#include <optional>
#include <string>

namespace hostkit {

std::optional<std::string> environmentVariable(const std::string &name);
// Seen by getenv in every module of the process and by child processes.
void setEnvironmentVariable(const std::string &name, const std::string &value);
void unsetEnvironmentVariable(const std::string &name);

// The running program's file, absolute with symbolic links resolved; empty
// when the system does not say.
std::string runningExecutable();

// Makes a new, empty directory <temp>/<prefix>-XXXXXX of this user's own and
// returns its path; nothing with a message in `error` when it cannot.
std::optional<std::string> makeScratchDirectory(const std::string &prefix, std::string &error);

}  // namespace hostkit

#endif  // HALVEX_HOSTKIT_PROCESS_ENVIRONMENT_H
