#include "outputs/web_sink.h"

#include <cstdio>

#include <monitor_web/web_token.h>

#include <room_stream/frame_writer.h>
#include <room_stream/schema.h>

namespace monitor {

OutputResult WebSink::open() {
  // Beyond the loopback the stream is for those given its token, and on it
  // when one is asked for. The one made here is printed once, on this line;
  // no other line shows a token.
  const bool beyond = !isLoopback(address_.host);
  const bool made = (beyond && token_.empty()) || token_ == kRandomWebToken;
  if (made) token_ = randomWebToken();
  if (made && beyond) {
    std::fprintf(stderr,
                 "halvex-monitor: --web %s is open beyond this machine: its stream asks for the "
                 "token %s (not encrypted; see docs/remote.md)\n",
                 hostAndPort(address_.host, address_.port).c_str(), token_.c_str());
  }
  std::string error;
  if (!server_.start(address_, error, token_)) return OutputResult::failure(error);
  if (made && !beyond) {
    // With the port bound: "http://127.0.0.1:41377/" less its scheme and slash.
    const std::string &url = server_.url();
    std::fprintf(stderr, "halvex-monitor: --web %s: its stream asks for the token %s\n",
                 url.substr(7, url.size() - 8).c_str(), token_.c_str());
  }
  return OutputResult::goOn();
}

OutputResult WebSink::connected(const Session &) {
  // Classes and serials for the devices event when the loader holds the library's connection.
  std::string unreachable;
  if (const auto identity = RuntimeIdentity::attach(unreachable)) devices_.identify(*identity);
  return OutputResult::goOn();
}

void WebSink::publishFrame(const Frame &frame, uint64_t id) {
  if (devices_.update(frame)) server_.publishState(room_stream::event::kDevices, devices_.json());
  server_.publish(room_stream::frameJsonLine(frame), id);
}

OutputResult WebSink::frame(const Frame &frame) {
  // The stream's ids count the frames taken, so a frame the grid skipped is
  // no gap a viewer that comes back is told of; "frame" keeps the grid's number.
  ++taken_;
  if (!server_.wantsFrames()) {
    // The server is told before it is asked again, so a viewer that comes
    // in between waits for this frame instead of starting with an old one.
    if (!held_) {
      server_.hold();
      held_ = true;
      kept_.number = 0;
    }
    if (!server_.wantsFrames()) {
      kept_ = frame;  // copies into the vectors' room of the last time
      keptId_ = taken_;
      return OutputResult::goOn();
    }
  }
  publishKept();
  publishFrame(frame, taken_);
  return OutputResult::goOn();
}

void WebSink::publishKept() {
  if (!held_) return;
  held_ = false;
  if (kept_.number != 0) publishFrame(kept_, keptId_);
}

OutputResult WebSink::finish() {
  if (server_.hasViewers()) publishKept();
  server_.stop();
  return OutputResult::goOn();
}

}  // namespace monitor
