// The environment the OpenVR loader reads, set for one run and put back after.
#ifndef HALVEX_HOSTKIT_LOADER_ENVIRONMENT_H
#define HALVEX_HOSTKIT_LOADER_ENVIRONMENT_H

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hostkit {

// A scratch directory <temp>/<prefix>-XXXXXX for the loader's config and log
// (both made) and its path registry (never made, so the loader finds none and
// the user's own OpenVR setup is neither read nor written).
struct LoaderScratch {
  std::string directory;
  std::string config;
  std::string log;
  std::string pathRegistry;
};

// Makes one; nothing, with a message in `error`, when it cannot. The caller
// owns the directory.
std::optional<LoaderScratch> makeLoaderScratch(const std::string &prefix, std::string &error);

// The same in this user's directory `name` (see user_directory.h), made or
// reused: for an environment a shell keeps, which points into it after the
// process that made it has gone. Nothing, with a message in `error`, when it
// cannot be made or is not the user's own.
std::optional<LoaderScratch> userLoaderScratch(const std::string &name, std::string &error);

// The variables, names and values, that point the loader at
// `runtimeDirectory` and its config, log and path registry into `scratch`.
std::vector<std::pair<std::string, std::string>> loaderVariables(
    const std::string &runtimeDirectory, const LoaderScratch &scratch);

// Every variable set through this object gets its previous value back (or is
// unset again) when the object goes, and the scratch directory is removed.
class LoaderEnvironment {
 public:
  LoaderEnvironment() = default;
  ~LoaderEnvironment();
  LoaderEnvironment(const LoaderEnvironment &) = delete;
  LoaderEnvironment &operator=(const LoaderEnvironment &) = delete;

  // Makes a scratch directory <temp>/<prefix>-XXXXXX, points VR_OVERRIDE at
  // `runtimeDirectory` and the loader's config, log and path registry into the
  // scratch directory, so the user's own OpenVR setup is neither read nor
  // written. Returns false with a message in `error` when it cannot.
  bool pointLoaderAt(const std::string &runtimeDirectory, const std::string &scratchPrefix,
                     std::string &error);

  // Sets one more variable, put back like the loader's.
  void set(const std::string &name, const std::string &value);

  // Empty until pointLoaderAt has made it.
  const std::string &scratchDirectory() const { return scratchDirectory_; }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> previous_;
  std::string scratchDirectory_;
};

}  // namespace hostkit

#endif  // HALVEX_HOSTKIT_LOADER_ENVIRONMENT_H
