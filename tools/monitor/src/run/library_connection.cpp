#include "run/library_connection.h"

#include <openvr.h>

#include "command_line/served_room.h"
#include "sampling/init_error_text.h"

namespace monitor {

Session connect(const hostkit::BoundHalvex &library, const Options &options) {
  Session session{library.path, options.runtime == Runtime::Simulated ? "simulated" : "system",
                  options.rate, 0, false};
  session.room = servedRoom(options);
  session.status = library.api.InitOpenVRConnection();
  session.connected = library.api.IsOpenVRConnected();
  return session;
}

bool accepted(const Session &session) { return session.status == 0 && session.connected; }

std::string refusalMessage(const Session &session, const Options &options) {
  const std::string code = std::to_string(session.status);
  const std::string name = initErrorName(session.status);
  std::string message =
      "connection refused: " +
      (name == code ? "error " + code + ", a value without a name here" : name + " (" + code + ")");
  if (session.status == 0) message = "connection reported success, yet IsOpenVRConnected is false";
  // The simulated runtime answers so when it cannot serve the scene, after
  // printing why on stderr.
  if (options.runtime == Runtime::Simulated &&
      session.status == vr::VRInitError_Init_InstallationCorrupt) {
    message = "the simulated runtime refused the scene; its message is above (" + name + ", " +
              code + ")";
  }
  // The remote room may come from the environment the user's shell kept.
  if (session.room.kind == "remote" &&
      session.status == vr::VRInitError_Init_NoServerForBackgroundApp) {
    message = "the simulated runtime found no remote room at " + session.room.source +
              "; its message is above (" + name + ", " + code + ")";
  }
  if (options.runtime == Runtime::System) {
    message += "\nIs SteamVR installed, and running with a headset connected?";
  }
  return message;
}

}  // namespace monitor
