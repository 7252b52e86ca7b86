// Where the web view listens: "[ADDRESS:]PORT" from the command line, and
// the names a request may give the server it asks.
#ifndef HALVEX_MONITOR_WEB_ADDRESS_H
#define HALVEX_MONITOR_WEB_ADDRESS_H

#include <optional>
#include <set>
#include <string>

namespace monitor {

struct WebAddress {
  std::string host;  // a numeric IPv4 or IPv6 address, without brackets
  int port;          // 0: any free port, chosen when listening
};

// "8080", "127.0.0.1:8080", "[::1]:8080", "localhost:8080" (127.0.0.1) or
// "0.0.0.0:8080"; the address defaults to 127.0.0.1. Nothing for anything else.
std::optional<WebAddress> parseWebAddress(const std::string &text);

// Whether only this machine can reach the address (127.0.0.0/8, ::1, and
// 127.0.0.0/8 mapped into IPv6 as ::ffff:127.x.y.z).
bool isLoopback(const std::string &host);

// "127.0.0.1:8080", "[::1]:8080": the form a URL and a Host header use.
std::string hostAndPort(const std::string &host, int port);

// The authorities (Host header values, in lower case) a server on the
// loopback at `host`:`port` answers to: its own address and the loopback's
// names, with the port, and without it too when the port is 80.
std::set<std::string> loopbackAuthorities(const std::string &host, int port);

}  // namespace monitor

#endif  // HALVEX_MONITOR_WEB_ADDRESS_H
