// One directory per user that several processes find again and share: the
// environment a shell keeps points into it, so it outlives the process that
// made it, and the next one reuses it rather than adding another.
#ifndef HALVEX_HOSTKIT_USER_DIRECTORY_H
#define HALVEX_HOSTKIT_USER_DIRECTORY_H

#include <optional>
#include <string>

namespace hostkit {

// Where this user's directory `name` is: $XDG_RUNTIME_DIR/NAME when that is an
// existing absolute directory, else <temp>/NAME-UID (Windows: %TEMP%\NAME,
// which is the user's own already).
std::string userDirectoryPath(const std::string &name);

// Makes that directory (mode 0700) or, when it is there, checks that it is one
// only this user can change: a directory, not a symbolic link, owned by this
// user, mode 0700 (Windows: a directory, not a reparse point). Its path, or
// nothing with a one-line message in `error` naming it and what is wrong.
std::optional<std::string> userDirectory(const std::string &name, std::string &error);

}  // namespace hostkit

#endif  // HALVEX_HOSTKIT_USER_DIRECTORY_H
