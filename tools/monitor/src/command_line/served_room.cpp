#include "command_line/served_room.h"

#include <escaped_text/escaped_text.h>
#include <monitor_web/web_address.h>
#if HALVEX_MONITOR_READS_SCENES
#include <simvr_remote/remote_url.h>
#endif

#include <cstdlib>
#include <optional>
#include <utility>

#include "command_line/shown_value.h"

namespace monitor {
namespace {

// The longest part of a scene's file name the connect line shows.
constexpr size_t kShownSceneBytes = 256;

std::string environmentValue(const char *name) {
  const char *value = std::getenv(name);
  return value != nullptr ? value : "";
}

ServedRoom sceneFrom(const std::string &file, const char *source) {
  return {"scene", escaped_text::messagePart(file, kShownSceneBytes), source};
}

ServedRoom remoteFrom(const std::string &url, const char *source) {
  return {"remote", shownValue(url), source};
}

#if HALVEX_MONITOR_READS_SCENES
// The remote URL the runtime will read, and what named it; empty when none.
std::pair<std::string, const char *> remoteOf(const Options &options) {
  if (!options.remote.empty()) return {options.remote, "--remote"};
  // --scene puts an inherited remote room aside.
  if (!options.scene.empty() || options.runtime != Runtime::Simulated) return {"", ""};
  return {environmentValue("HALVEX_SIM_REMOTE"), "HALVEX_SIM_REMOTE"};
}

std::string lowerCase(std::string text) {
  for (char &c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Whether a client asking `remoteHost` reaches a server listening on `webHost`
// of this machine (the same port given): the same address, a loopback name
// for the loopback, or any loopback address for a server on all of them.
bool reachesListener(const std::string &remoteHost, const std::string &webHost) {
  const std::string host = lowerCase(remoteHost);
  if (host == webHost) return true;
  const bool loopback = host == "localhost" || isLoopback(host);
  if (webHost == "0.0.0.0" || webHost == "::") return loopback;
  return host == "localhost" && (webHost == "127.0.0.1" || webHost == "::1");
}
#endif

}  // namespace

ServedRoom servedRoom(const Options &options) {
  if (!options.remote.empty()) return remoteFrom(options.remote, "--remote");
  if (!options.scene.empty()) return sceneFrom(options.scene, "--scene");
  const std::string remote = environmentValue("HALVEX_SIM_REMOTE");
  if (!remote.empty()) return remoteFrom(remote, "HALVEX_SIM_REMOTE");
  const std::string scene = environmentValue("HALVEX_SIM_SCENE");
  if (!scene.empty()) return sceneFrom(scene, "HALVEX_SIM_SCENE");
  if (options.runtime != Runtime::Simulated) return {};
  return {"scene", "built-in", "default"};
}

std::string readsItsOwnStream(const Options &options) {
#if HALVEX_MONITOR_READS_SCENES
  if (!options.web || options.web->port == 0) return "";
  const auto [url, source] = remoteOf(options);
  if (url.empty()) return "";
  std::string error;
  const std::optional<simvr::remote::RemoteUrl> parsed = simvr::remote::parseRemoteUrl(url, error);
  if (!parsed || parsed->port != std::to_string(options.web->port) ||
      !reachesListener(parsed->host, options.web->host)) {
    return "";
  }
  return std::string("--web ") + hostAndPort(options.web->host, options.web->port) +
         " would serve the room this monitor reads: " + source + " is " + shownValue(url) +
         ", its own stream (" +
         (options.remote.empty() ? "unset HALVEX_SIM_REMOTE, or name the room with --scene FILE"
                                 : "give --remote another monitor's address") +
         ")";
#else
  (void)options;
  return "";
#endif
}

}  // namespace monitor
