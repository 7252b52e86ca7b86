// --web: the live room view as one more output of the run loop. Each frame
// goes to the web server's viewers as its JSON object (the shape of --json);
// while nobody watches (and has not for web_limits::kResumeGrace), no JSON is
// made: the latest frame is only kept, and the first viewer to come starts
// with it. Before a frame goes the `devices`
// event when which device is which changed (devices_event.h).
#ifndef HALVEX_MONITOR_WEB_SINK_H
#define HALVEX_MONITOR_WEB_SINK_H

#include <memory>
#include <string>

#include <monitor_web/web_address.h>
#include <monitor_web/web_server.h>

#include "outputs/devices_event.h"
#include "outputs/frame_sink.h"

namespace monitor {

class WebSink : public FrameSink {
 public:
  // An empty token: none on the loopback, a random one beyond it;
  // kRandomWebToken: a random one wherever it listens.
  WebSink(WebAddress address, std::string token)
      : address_(std::move(address)), token_(std::move(token)) {}

  // Listens, so a port in use fails the run before anything connects.
  OutputResult open() override;
  OutputResult connected(const Session &session) override;
  OutputResult frame(const Frame &frame) override;
  // Ends the streams, after the last frame, and the server.
  OutputResult finish() override;

  // "http://127.0.0.1:8080/", the port as bound; empty until open.
  const std::string &url() const { return server_.url(); }

 private:
  // The kept frame, when one is, goes out first.
  void publishKept();
  void publishFrame(const Frame &frame, uint64_t id);

  WebAddress address_;
  std::string token_;
  WebServer server_;
  DevicesEvent devices_;
  Frame kept_{};         // the latest frame nobody watched; number 0: none yet
  bool held_ = false;    // frames are not published, and the server knows
  uint64_t taken_ = 0;   // frames handed to this sink: the stream's ids
  uint64_t keptId_ = 0;  // the id of kept_
};

}  // namespace monitor

#endif  // HALVEX_MONITOR_WEB_SINK_H
