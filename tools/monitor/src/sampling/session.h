// What the monitor knows about its connection, shown above the frames.
#ifndef HALVEX_MONITOR_SESSION_H
#define HALVEX_MONITOR_SESSION_H

#include <cstdint>
#include <string>

namespace monitor {

// The room the simulated runtime serves and what named it.
struct ServedRoom {
  std::string kind;    // "scene" or "remote"; empty when nothing names one
  std::string shown;   // the scene's file, the remote URL (its token as ***), or "built-in"
  std::string source;  // "--scene", "--remote", "HALVEX_SIM_SCENE", "HALVEX_SIM_REMOTE", "default"
};

struct Session {
  std::string library;
  std::string runtime;  // "simulated" or "system"
  double rate;
  int32_t status;  // what InitOpenVRConnection answered
  bool connected;  // IsOpenVRConnected right after
  // The web view's address, "http://127.0.0.1:8080/"; empty without --web.
  std::string web{};
  ServedRoom room{};
};

}  // namespace monitor

#endif  // HALVEX_MONITOR_SESSION_H
