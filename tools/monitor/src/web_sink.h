// --web: the live room view as one more output of the run loop. Each frame
// goes to the web server's viewers as its JSON object (the shape of --json).
#ifndef HALVEX_MONITOR_WEB_SINK_H
#define HALVEX_MONITOR_WEB_SINK_H

#include <memory>
#include <string>

#include <monitor_web/web_address.h>
#include <monitor_web/web_server.h>

#include "frame_sink.h"

namespace monitor {

class WebSink : public FrameSink {
 public:
  explicit WebSink(WebAddress address) : address_(std::move(address)) {}

  // Listens, so a port in use fails the run before anything connects.
  bool open(std::string &error) override;
  bool frame(const Frame &frame, std::string &error) override;
  bool finish(std::string &error) override;

  // "http://127.0.0.1:8080/", the port as bound; empty until open.
  const std::string &url() const { return server_.url(); }

 private:
  WebAddress address_;
  WebServer server_;
};

}  // namespace monitor

#endif  // HALVEX_MONITOR_WEB_SINK_H
