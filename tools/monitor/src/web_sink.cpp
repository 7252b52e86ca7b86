#include "web_sink.h"

#include <cstdio>

#include "frame_json.h"

namespace monitor {

bool WebSink::open(std::string &error) {
  if (!isLoopback(address_.host)) {
    std::fprintf(stderr,
                 "halvex-monitor: --web %s is open beyond this machine, without a password: "
                 "anyone who can reach it sees the tracking data\n",
                 hostAndPort(address_.host, address_.port).c_str());
  }
  return server_.start(address_, error);
}

bool WebSink::frame(const Frame &frame, std::string &) {
  server_.publish(frameJsonLine(frame));
  return true;
}

bool WebSink::finish(std::string &) {
  server_.stop();
  return true;
}

}  // namespace monitor
