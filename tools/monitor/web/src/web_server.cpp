#include <monitor_web/web_server.h>

#include <monitor_web/uninstrumented_httplib.h>

#include "connection_pool.h"
#include "web_assets.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace monitor {
namespace {

// Frames a viewer may lag behind before it counts as too slow and is dropped
// (25 s at the default rate).
constexpr size_t kQueuedFrames = 256;

// Threads beyond the streams' own, for the page and its scripts.
constexpr size_t kPageThreads = 4;

// Accepted connections waiting for a thread before accepting pauses.
constexpr size_t kWaitingConnections = 16;

// A viewer that takes this long to accept one event is dropped.
constexpr time_t kWriteTimeoutSeconds = 2;

// A request must arrive this soon, and an idle kept-alive connection closes
// after the second; stopping waits for either at most this long.
constexpr time_t kReadTimeoutSeconds = 2;
constexpr time_t kKeepAliveSeconds = 1;

// A stream with nothing to say sends a comment this often, so a vanished
// viewer is noticed even when frames are rare.
constexpr auto kIdleComment = std::chrono::seconds(10);

// Bytes the system buffers for one connection: a fixed size, so eight viewers
// that stop reading hold little memory (0.2 s of frames at 1000 per second).
constexpr int kSendBuffer = 256 * 1024;

// In place of the library's default, which adds SO_REUSEPORT: with it a second
// monitor could bind the same port and take every other viewer. Accepted
// connections inherit the send buffer and timeout, so a viewer that stops
// reading makes a write fail soon instead of blocking its thread for good.
void listenOptions(socket_t sock) {
  const int yes = 1;
  setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  setsockopt(sock, SOL_SOCKET, SO_SNDBUF, &kSendBuffer, sizeof kSendBuffer);
  const timeval timeout{kWriteTimeoutSeconds, 0};
  setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

void answer(httplib::Response &response, int status, const char *text) {
  response.status = status;
  response.set_header("Connection", "close");
  response.set_content(text, "text/plain; charset=utf-8");
}

}  // namespace

WebServer::WebServer() : hub_(kQueuedFrames) {
  server_.new_task_queue = [] {
    return new ConnectionPool(kMaxStreams + kPageThreads, kWaitingConnections);
  };
  server_.set_socket_options(listenOptions);
  server_.set_read_timeout(kReadTimeoutSeconds, 0);
  server_.set_write_timeout(kWriteTimeoutSeconds, 0);
  server_.set_keep_alive_timeout(kKeepAliveSeconds);
  server_.set_payload_max_length(4096);
  server_.set_default_headers({{"Cache-Control", "no-cache"},
                               {"X-Content-Type-Options", "nosniff"},
                               {"Referrer-Policy", "no-referrer"}});
  server_.set_pre_routing_handler(
      [this](const httplib::Request &request, httplib::Response &response) {
        return refuse(request, response) ? httplib::Server::HandlerResponse::Handled
                                         : httplib::Server::HandlerResponse::Unhandled;
      });
  server_.Get("/frames",
              [this](const httplib::Request &, httplib::Response &response) { stream(response); });
  server_.Get(".*", [](const httplib::Request &request, httplib::Response &response) {
    const WebAsset *asset = findWebAsset(request.path.c_str());
    response.set_content_provider(asset->size, asset->contentType,
                                  [asset](size_t offset, size_t length, httplib::DataSink &sink) {
                                    return sink.write(asset->data + offset, length);
                                  });
  });
}

WebServer::~WebServer() { stop(); }

// Answers what is not a GET of the page, its assets or /frames, and requests
// naming another host: a page elsewhere that a browser sends here by renaming
// its host (DNS rebinding) must not read the stream.
bool WebServer::refuse(const httplib::Request &request, httplib::Response &response) const {
  if (!allowedHosts_.empty() && request.has_header("Host") &&
      allowedHosts_.count(request.get_header_value("Host")) == 0) {
    answer(response, 403, "this server answers only to its own address\n");
    return true;
  }
  if (request.path != "/frames" && findWebAsset(request.path.c_str()) == nullptr) {
    answer(response, 404, "not found\n");
    return true;
  }
  if (request.method != "GET") {
    answer(response, 405, "only GET is answered\n");
    response.set_header("Allow", "GET");
    return true;
  }
  return false;
}

void WebServer::stream(httplib::Response &response) {
  if (streams_.fetch_add(1) >= kMaxStreams) {
    streams_.fetch_sub(1);
    answer(response, 503, "too many viewers at once; close one and retry\n");
    response.set_header("Retry-After", "5");
    return;
  }
  struct State {
    uint64_t cursor;
    std::string frame;
    std::string event;
  };
  auto state = std::make_shared<State>(State{hub_.startCursor(), {}, {}});
  response.set_chunked_content_provider(
      "text/event-stream",
      [this, state](size_t, httplib::DataSink &sink) {
        switch (hub_.next(state->cursor, state->frame, kIdleComment)) {
          case FrameHub::Next::Frame:
            state->event.assign("data: ").append(state->frame).append("\n\n");
            break;
          case FrameHub::Next::Timeout:
            state->event.assign(": waiting for frames\n\n");
            break;
          case FrameHub::Next::Closed:
            sink.done();
            return true;
          case FrameHub::Next::Behind:
            return false;  // too slow to keep up: dropped
        }
        return sink.write(state->event.data(), state->event.size());
      },
      [this](bool) { streams_.fetch_sub(1); });
}

bool WebServer::start(const WebAddress &address, std::string &error) {
  errno = 0;
  const int port = address.port == 0
                       ? server_.bind_to_any_port(address.host)
                       : (server_.bind_to_port(address.host, address.port) ? address.port : -1);
  if (port <= 0) {
    const int cause = errno;
    error = "--web: cannot listen on " + hostAndPort(address.host, address.port) +
            (cause != 0 ? std::string(": ") + std::strerror(cause) : std::string());
    return false;
  }
  const std::string self = hostAndPort(address.host, port);
  url_ = "http://" + self + "/";
  if (isLoopback(address.host)) {
    allowedHosts_ = {self, hostAndPort("localhost", port), hostAndPort("127.0.0.1", port),
                     hostAndPort("::1", port)};
  }
  listener_ = std::thread([this] {
    server_.listen_after_bind();
    listenerDone_ = true;
  });
  // stop() can stop the server only once the thread has started it.
  while (!server_.is_running() && !listenerDone_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void WebServer::stop() {
  hub_.close();
  if (!listener_.joinable()) return;
  server_.stop();
  listener_.join();
}

}  // namespace monitor
