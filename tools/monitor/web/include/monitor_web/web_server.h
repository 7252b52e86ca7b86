// The live room view: an HTTP server on a thread of its own that serves the
// page and streams the frames the monitor's loop publishes, as Server-Sent
// Events. Its bounds are those of web_limits.h.
#ifndef HALVEX_MONITOR_WEB_SERVER_H
#define HALVEX_MONITOR_WEB_SERVER_H

#include <monitor_web/web_address.h>

#include <cstdint>
#include <memory>
#include <string>

namespace monitor {

class WebServer {
 public:
  WebServer();
  ~WebServer();  // stops, as stop() does
  WebServer(const WebServer &) = delete;
  WebServer &operator=(const WebServer &) = delete;

  // Binds and starts serving on the server's thread. False, with a message
  // naming the address, when the address cannot be listened on.
  // With a token, /frames is streamed only to a request that carries it.
  bool start(const WebAddress &address, std::string &error, const std::string &token = "");

  // "http://127.0.0.1:8080/", with the port actually bound.
  const std::string &url() const;

  // Whether anyone streams /frames now.
  bool hasViewers() const;

  // Whether frames are wanted: a viewer streams, or the last one left within
  // web_limits::kResumeGrace and may come back for what it missed. While
  // not, the frame loop need not make the frames' JSON at all.
  bool wantsFrames() const;

  // The frames from now until the next publish() are not published: a viewer
  // that comes meanwhile waits for the next one published instead of
  // starting with an old one.
  void hold();

  // Called by the frame loop with one frame's JSON object and its number
  // (the event's id, from 1); never blocks on viewers.
  void publish(std::string json, uint64_t number);

  // A named event that holds until the next one of its kind (`devices`):
  // streamed in order with the frames, and sent to each viewer that comes
  // later before its first frame. `json` is one line.
  void publishState(const char *name, const std::string &json);

  // Hands every viewer what is left of the published frames and the stream's
  // `end` event, closes every connection and joins the server's thread:
  // within web_limits::kStopGrace and a little more, whatever the clients do.
  void stop();

  class Impl;

 private:
  void wake();

  std::unique_ptr<Impl> impl_;
};

}  // namespace monitor

#endif  // HALVEX_MONITOR_WEB_SERVER_H
