// The live room view: an HTTP server on its own threads that serves the page
// and streams the frames the monitor's loop publishes, as Server-Sent Events.
#ifndef HALVEX_MONITOR_WEB_SERVER_H
#define HALVEX_MONITOR_WEB_SERVER_H

#include <monitor_web/frame_hub.h>
#include <monitor_web/web_address.h>

#include <httplib.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>

namespace monitor {

class WebServer {
 public:
  // Viewers streaming /frames at once; one more is answered 503.
  static constexpr int kMaxStreams = 8;

  WebServer();
  ~WebServer();  // stops, as stop() does
  WebServer(const WebServer &) = delete;
  WebServer &operator=(const WebServer &) = delete;

  // Binds and starts serving on the server's threads. False, with a message
  // naming the address, when the address cannot be listened on.
  bool start(const WebAddress &address, std::string &error);

  // "http://127.0.0.1:8080/", with the port actually bound.
  const std::string &url() const { return url_; }

  // Called by the frame loop with one frame's JSON object; never blocks on viewers.
  void publish(std::string json) { hub_.publish(std::move(json)); }

  // Ends every stream, stops listening and joins the server's threads.
  void stop();

 private:
  bool refuse(const httplib::Request &request, httplib::Response &response) const;
  void stream(httplib::Response &response);

  FrameHub hub_;
  httplib::Server server_;
  std::thread listener_;
  std::atomic<bool> listenerDone_{false};
  std::atomic<int> streams_{0};
  std::set<std::string> allowedHosts_;  // Host headers accepted; empty: any
  std::string url_;
};

}  // namespace monitor

#endif  // HALVEX_MONITOR_WEB_SERVER_H
