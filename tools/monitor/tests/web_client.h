// For tests of the web view: finding the address a monitor listens on,
// asking it as a well-behaved client does (Boost.Beast's client side), and
// raw sockets for clients that are not.
#ifndef HALVEX_MONITOR_TESTS_WEB_CLIENT_H
#define HALVEX_MONITOR_TESTS_WEB_CLIENT_H

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace web_test {

struct Address {
  std::string host;  // without brackets
  int port;
};

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Reply {
  int status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::string header(const std::string &lowerName) const;
};

// The web view's address, from " web=http://HOST:PORT/" on the connect line
// the monitor writes to `out`; waits while `running` says so, 30 s at most.
std::optional<Address> waitForWebAddress(const std::filesystem::path &out,
                                         const std::function<bool()> &running);

// "127.0.0.1:8080", "[::1]:8080": the Host header a browser sends.
std::string authority(const Address &address);

// One request on a connection of its own; nothing when no answer came within
// 15 s. A Host among `headers` replaces the client's own.
std::optional<Reply> request(const Address &address, const std::string &method,
                             const std::string &target, const Headers &headers = {},
                             const std::string &body = "");
inline std::optional<Reply> get(const Address &address, const std::string &target,
                                const Headers &headers = {}) {
  return request(address, "GET", target, headers);
}

// Reads /frames until `enough` says so (given each event's data) or the
// stream ends; the response's status, 0 when no answer came. `ended`, when
// given, tells whether the stream said it ended (its `end` event).
int readEvents(const Address &address, const std::function<bool(const std::string &)> &enough,
               const Headers &headers = {}, bool *ended = nullptr);

// The same, given each event's name ("message" for frames) and data.
int readNamedEvents(const Address &address,
                    const std::function<bool(const std::string &, const std::string &)> &enough,
                    const Headers &headers = {});
// The same, given each event's name, id (its `id:` line; 0 without one) and data.
int readEventsWithIds(
    const Address &address,
    const std::function<bool(const std::string &, uint64_t, const std::string &)> &enough,
    const Headers &headers = {});

// A raw connection for clients that misbehave: sends what it is told, reads
// what comes, and says when the server closed.
class RawConnection {
 public:
  explicit RawConnection(const Address &address, int receiveBuffer = 0);
  ~RawConnection();
  RawConnection(const RawConnection &) = delete;
  RawConnection &operator=(const RawConnection &) = delete;

  bool connected() const { return fd_ >= 0; }
  // False when the server closed or reset the connection meanwhile.
  bool send(const std::string &bytes);
  // Reads until the server closes the connection, `enough` says so, or
  // `timeout` passes; true when it closed. What came is in received().
  bool readUntilClosed(std::chrono::milliseconds timeout,
                       const std::function<bool(const std::string &)> &enough = {});
  // Reads at most `most` bytes, waiting up to `timeout` for them, and drops
  // them: a client that reads slowly. False once the server closed.
  bool readAtMost(size_t most, std::chrono::milliseconds timeout);
  const std::string &received() const { return received_; }
  int descriptor() const { return fd_; }  // for poll()
  int status() const;                     // of the first answer received; 0 when none
  void close();

 private:
  int fd_ = -1;
  std::string received_;
};

}  // namespace web_test

#endif  // HALVEX_MONITOR_TESTS_WEB_CLIENT_H
