#include "web_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <thread>

#include "monitor_process.h"

namespace web_test {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

std::string lowered(std::string text) {
  for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A connected socket whose reads give up after 15 s, so no test hangs.
bool connectSocket(tcp::socket &socket, const Address &address) {
  boost::system::error_code error;
  const tcp::endpoint to(net::ip::make_address(address.host, error),
                         static_cast<unsigned short>(address.port));
  if (error) return false;
  socket.connect(to, error);
  if (error) return false;
  const timeval timeout{15, 0};
  setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  return true;
}

http::request<http::string_body> makeRequest(const Address &address, const std::string &method,
                                             const std::string &target, const Headers &headers,
                                             const std::string &body) {
  http::request<http::string_body> request;
  request.method_string(method);
  request.target(target);
  request.version(11);
  request.set(http::field::host, authority(address));
  for (const auto &[name, value] : headers) request.set(name, value);
  if (!body.empty()) {
    request.body() = body;
    request.prepare_payload();
  }
  return request;
}

}  // namespace

std::string Reply::header(const std::string &lowerName) const {
  const auto found = headers.find(lowerName);
  return found == headers.end() ? std::string() : found->second;
}

std::optional<Address> waitForWebAddress(const std::filesystem::path &out,
                                         const std::function<bool()> &running) {
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (Clock::now() < deadline && running()) {
    const std::string text = monitor_test::readFile(out);
    // The address ends with its slash, before the next field or the line end.
    const size_t at = text.find(" web=http://");
    const size_t end = at == std::string::npos ? at : text.find_first_of(" \n", at + 1) - 1;
    if (at != std::string::npos && end < text.size() && text[end] == '/') {
      const std::string hostAndPort = text.substr(at + 12, end - at - 12);
      const size_t colon = hostAndPort.rfind(':');
      std::string host = hostAndPort.substr(0, colon);
      if (host.size() > 1 && host.front() == '[') host = host.substr(1, host.size() - 2);
      return Address{host, std::stoi(hostAndPort.substr(colon + 1))};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

std::string authority(const Address &address) {
  const bool v6 = address.host.find(':') != std::string::npos;
  return (v6 ? "[" + address.host + "]" : address.host) + ":" + std::to_string(address.port);
}

std::optional<Reply> request(const Address &address, const std::string &method,
                             const std::string &target, const Headers &headers,
                             const std::string &body) {
  net::io_context io;
  tcp::socket socket(io);
  if (!connectSocket(socket, address)) return std::nullopt;
  boost::system::error_code error;
  http::write(socket, makeRequest(address, method, target, headers, body), error);
  if (error) return std::nullopt;
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(64 * 1024 * 1024);
  if (method == "HEAD") parser.skip(true);
  http::read(socket, buffer, parser, error);
  if (error) return std::nullopt;
  Reply reply;
  reply.status = static_cast<int>(parser.get().result_int());
  for (const auto &field : parser.get()) {
    reply.headers[lowered(std::string(field.name_string()))] = std::string(field.value());
  }
  reply.body = parser.get().body();
  return reply;
}

int readNamedEvents(const Address &address,
                    const std::function<bool(const std::string &, const std::string &)> &enough,
                    const Headers &headers) {
  return readEventsWithIds(
      address,
      [&](const std::string &name, uint64_t, const std::string &data) {
        return enough(name, data);
      },
      headers);
}

int readEventsWithIds(
    const Address &address,
    const std::function<bool(const std::string &, uint64_t, const std::string &)> &enough,
    const Headers &headers) {
  net::io_context io;
  tcp::socket socket(io);
  if (!connectSocket(socket, address)) return 0;
  boost::system::error_code error;
  http::write(socket, makeRequest(address, "GET", "/frames", headers, ""), error);
  if (error) return 0;
  beast::flat_buffer buffer;
  http::response_parser<http::empty_body> parser;
  http::read_header(socket, buffer, parser, error);
  if (error) return 0;
  const int status = static_cast<int>(parser.get().result_int());
  if (status != 200) return status;
  // The events, as EventSource reads them: blocks ending in an empty line.
  std::string pending(static_cast<const char *>(buffer.data().data()), buffer.size());
  for (;;) {
    for (size_t end; (end = pending.find("\n\n")) != std::string::npos;) {
      const std::string event = pending.substr(0, end);
      pending.erase(0, end + 2);
      std::string name = "message", data;
      uint64_t id = 0;
      bool hasData = false;
      for (size_t at = 0; at <= event.size();) {
        const size_t next = std::min(event.find('\n', at), event.size());
        const std::string line = event.substr(at, next - at);
        at = next + 1;
        if (line.rfind("event: ", 0) == 0) name = line.substr(7);
        if (line.rfind("id: ", 0) == 0) id = std::stoull(line.substr(4));
        if (line.rfind("data: ", 0) == 0) {
          if (hasData) data += '\n';
          data += line.substr(6);
          hasData = true;
        }
      }
      if (hasData && enough(name, id, data)) return status;
    }
    char chunk[16384];
    const size_t got = socket.read_some(net::buffer(chunk), error);
    if (error) return status;
    pending.append(chunk, got);
  }
}

int readEvents(const Address &address, const std::function<bool(const std::string &)> &enough,
               const Headers &headers, bool *ended) {
  if (ended != nullptr) *ended = false;
  return readNamedEvents(
      address,
      [&](const std::string &name, const std::string &data) {
        if (name == "end") {
          if (ended != nullptr) *ended = true;
          return false;
        }
        return name == "message" && enough(data);
      },
      headers);
}

RawConnection::RawConnection(const Address &address, int receiveBuffer) {
  const bool v6 = address.host.find(':') != std::string::npos;
  fd_ = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
  if (fd_ < 0) return;
  if (receiveBuffer > 0) {
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  }
  sockaddr_storage to{};
  socklen_t length = 0;
  if (v6) {
    auto &in6 = reinterpret_cast<sockaddr_in6 &>(to);
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(static_cast<uint16_t>(address.port));
    inet_pton(AF_INET6, address.host.c_str(), &in6.sin6_addr);
    length = sizeof in6;
  } else {
    auto &in4 = reinterpret_cast<sockaddr_in &>(to);
    in4.sin_family = AF_INET;
    in4.sin_port = htons(static_cast<uint16_t>(address.port));
    inet_pton(AF_INET, address.host.c_str(), &in4.sin_addr);
    length = sizeof in4;
  }
  if (connect(fd_, reinterpret_cast<sockaddr *>(&to), length) != 0) close();
}

RawConnection::~RawConnection() { close(); }

void RawConnection::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool RawConnection::send(const std::string &bytes) {
  size_t sent = 0;
  while (fd_ >= 0 && sent < bytes.size()) {
    const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return fd_ >= 0;
}

bool RawConnection::readUntilClosed(std::chrono::milliseconds timeout,
                                    const std::function<bool(const std::string &)> &enough) {
  const auto deadline = Clock::now() + timeout;
  while (fd_ >= 0) {
    if (enough && enough(received_)) return false;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd readable{fd_, POLLIN, 0};
    if (poll(&readable, 1, static_cast<int>(left)) <= 0) continue;
    char chunk[65536];
    const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;  // closed, or reset
    received_.append(chunk, static_cast<size_t>(n));
  }
  return false;
}

bool RawConnection::readAtMost(size_t most, std::chrono::milliseconds timeout) {
  if (fd_ < 0) return false;
  pollfd readable{fd_, POLLIN, 0};
  if (poll(&readable, 1, static_cast<int>(timeout.count())) <= 0) return true;
  char chunk[65536];
  const ssize_t n = recv(fd_, chunk, std::min(most, sizeof chunk), 0);
  return n > 0 || (n < 0 && errno == EINTR);
}

int RawConnection::status() const {
  if (received_.rfind("HTTP/1.", 0) != 0 || received_.size() < 12) return 0;
  return std::atoi(received_.substr(9, 3).c_str());
}

}  // namespace web_test
