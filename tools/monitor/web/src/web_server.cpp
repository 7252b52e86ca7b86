#include <monitor_web/web_limits.h>
#include <monitor_web/web_server.h>
#include <room_stream/sse_framing.h>

#include <boost/asio/post.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <utility>

#include "http_session.h"
#include "listen_options.h"
#include "server_state.h"

namespace monitor {
namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using Error = boost::system::error_code;

// After a failed accept (no descriptors left) the next waits this long.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);

// Calls `act` on every open session, oldest first, each held from before the
// first call to after the last: a session that `act` closes leaves the
// registry, and the others are still in hand. There are never more than
// kConnections, so they are held without allocating.
template <typename Act>
void forEachSession(const std::map<uint64_t, std::weak_ptr<HttpSession>> &sessions, Act act) {
  std::array<std::shared_ptr<HttpSession>, web_limits::kConnections> held;
  size_t count = 0;
  for (const auto &entry : sessions) {
    if (count == held.size()) break;
    if (auto session = entry.second.lock()) held[count++] = std::move(session);
  }
  for (size_t i = 0; i < count; ++i) act(held[i]);
}

}  // namespace

WebServer::Impl::Impl()
    : hub(web_limits::kQueuedFrames), acceptor(io), acceptPause(io), heartbeat(io), stopGrace(io) {}

void WebServer::Impl::accept() {
  acceptor.async_accept([this](const Error &error, tcp::socket socket) {
    if (stopping) return;
    if (error) {
      acceptPause.expires_after(kAcceptPause);
      acceptPause.async_wait([this](const Error &) {
        if (!stopping) accept();
      });
      return;
    }
    admit(std::move(socket));
    accept();
  });
}

// Full: the session that holds the least makes room, the oldest of those
// alike. At most kStreams of the places stream, so one always can.
void WebServer::Impl::admit(tcp::socket socket) {
  if (sessions.size() >= web_limits::kConnections) {
    std::shared_ptr<HttpSession> leaving;
    auto least = HttpSession::Holding::Stream;
    forEachSession(sessions, [&](const std::shared_ptr<HttpSession> &session) {
      const auto holding = session->holding();
      if (holding < least) {
        leaving = session;
        least = holding;
      }
    });
    if (leaving) leaving->close();
  }
  if (sessions.size() >= web_limits::kConnections) {
    Error ignored;
    socket.close(ignored);
    return;
  }
  std::make_shared<HttpSession>(*this, std::move(socket))->begin();
}

void WebServer::Impl::nextTurn() {
  if (stopping || fileAnswers >= web_limits::kFileAnswers) return;
  std::shared_ptr<HttpSession> first;
  forEachSession(sessions, [&](const std::shared_ptr<HttpSession> &session) {
    const uint64_t asked = session->turnAsked();
    if (asked != 0 && (!first || asked < first->turnAsked())) first = session;
  });
  if (first) first->takeTurn();
}

void WebServer::Impl::beat() {
  heartbeat.expires_after(web_limits::kIdleComment);
  heartbeat.async_wait([this](const Error &error) {
    if (error || stopping) return;
    // A failed write closes only later, on its handler.
    forEachSession(sessions, [](const std::shared_ptr<HttpSession> &session) { session->beat(); });
    beat();
  });
}

void WebServer::Impl::wakeStreams() {
  wakeQueued = false;
  if (streams == 0) return;
  forEachSession(sessions, [](const std::shared_ptr<HttpSession> &session) { session->pump(); });
}

// Every open session at once: streams finish what the hub holds within the
// grace, the rest close now, and after the grace whatever is left closes.
void WebServer::Impl::beginStop() {
  stopping = true;
  Error ignored;
  acceptor.close(ignored);
  acceptPause.cancel();
  heartbeat.cancel();
  forEachSession(sessions, [](const std::shared_ptr<HttpSession> &session) { session->stop(); });
  if (sessions.empty()) return;
  stopGrace.expires_after(web_limits::kStopGrace);
  stopGrace.async_wait([this](const Error &) {
    forEachSession(sessions, [](const std::shared_ptr<HttpSession> &session) { session->close(); });
  });
}

WebServer::WebServer() : impl_(std::make_unique<Impl>()) {}

WebServer::~WebServer() { stop(); }

const std::string &WebServer::url() const { return impl_->url; }

bool WebServer::hasViewers() const { return impl_->viewers.load() > 0; }

bool WebServer::wantsFrames() const {
  if (hasViewers()) return true;
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  const auto left = impl_->lastViewerLeft.load();
  using Ticks = std::chrono::steady_clock::duration;
  return left != std::numeric_limits<int64_t>::min() &&
         now - left < std::chrono::duration_cast<Ticks>(web_limits::kResumeGrace).count();
}

void WebServer::hold() { impl_->hub.hold(); }

void WebServer::publish(std::string json, uint64_t number) {
  room_stream::frameEvent(json, number);
  impl_->hub.publish(std::move(json), number);
  wake();
}

void WebServer::publishState(const char *name, const std::string &json) {
  impl_->hub.publishState(room_stream::namedEvent(name, json));
  wake();
}

void WebServer::wake() {
  if (!impl_->thread.joinable() || impl_->wakeQueued.exchange(true)) return;
  net::post(impl_->io, [impl = impl_.get()] { impl->wakeStreams(); });
}

bool WebServer::start(const WebAddress &address, std::string &error, const std::string &token) {
  Impl &impl = *impl_;
  impl.token = token;
  Error failure;
  const net::ip::address host = net::ip::make_address(address.host, failure);
  const tcp::endpoint endpoint(host, static_cast<unsigned short>(address.port));
  if (!failure) impl.acceptor.open(endpoint.protocol(), failure);
  if (!failure) holdPortAlone(impl.acceptor, failure);
  if (!failure) impl.acceptor.bind(endpoint, failure);
  if (!failure) impl.acceptor.listen(net::socket_base::max_listen_connections, failure);
  if (failure) {
    error = "--web: cannot listen on " + hostAndPort(address.host, address.port) + ": " +
            failure.message();
    Error ignored;
    impl.acceptor.close(ignored);
    return false;
  }
  const int port = impl.acceptor.local_endpoint(failure).port();
  impl.url = "http://" + hostAndPort(address.host, port) + "/";
  if (isLoopback(address.host)) impl.authorities = loopbackAuthorities(address.host, port);
  impl.accept();
  impl.beat();
  impl.thread = std::thread([&impl] { impl.io.run(); });
  return true;
}

void WebServer::stop() {
  Impl &impl = *impl_;
  impl.hub.close();
  if (!impl.thread.joinable()) return;
  net::post(impl.io, [&impl] { impl.beginStop(); });
  impl.thread.join();
}

}  // namespace monitor
