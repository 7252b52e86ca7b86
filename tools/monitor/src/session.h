// What the monitor knows about its connection, shown above the frames.
#ifndef HALVEX_MONITOR_SESSION_H
#define HALVEX_MONITOR_SESSION_H

#include <cstdint>
#include <string>

namespace monitor {

struct Session {
  std::string library;
  std::string runtime;  // "simulated" or "system"
  double rate;
  int32_t status;  // what InitOpenVRConnection answered
  bool connected;  // IsOpenVRConnected right after
  // The web view's address, "http://127.0.0.1:8080/"; empty without --web.
  std::string web{};
};

}  // namespace monitor

#endif  // HALVEX_MONITOR_SESSION_H
