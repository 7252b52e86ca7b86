#include <monitor_web/web_address.h>

#include <arpa/inet.h>

#include <charconv>
#include <cstdint>

namespace monitor {
namespace {

bool isIPv4(const std::string &host) {
  in_addr address{};
  return inet_pton(AF_INET, host.c_str(), &address) == 1;
}

bool isIPv6(const std::string &host) {
  in6_addr address{};
  return inet_pton(AF_INET6, host.c_str(), &address) == 1;
}

std::optional<int> parsePort(const std::string &text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  uint32_t port = 0;
  const char *end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, port);
  if (error != std::errc() || stop != end || port > 65535) return std::nullopt;
  return static_cast<int>(port);
}

}  // namespace

std::optional<WebAddress> parseWebAddress(const std::string &text) {
  std::string host = "127.0.0.1";
  std::string port = text;
  if (!text.empty() && text[0] == '[') {
    const size_t close = text.find("]:");
    if (close == std::string::npos) return std::nullopt;
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
    if (!isIPv6(host)) return std::nullopt;
  } else if (const size_t colon = text.rfind(':'); colon != std::string::npos) {
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (host == "localhost") host = "127.0.0.1";
    if (!isIPv4(host)) return std::nullopt;
  }
  const std::optional<int> number = parsePort(port);
  if (!number) return std::nullopt;
  return WebAddress{host, *number};
}

bool isLoopback(const std::string &host) {
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

std::string hostAndPort(const std::string &host, int port) {
  const bool v6 = host.find(':') != std::string::npos;
  char digits[8];
  const auto written = std::to_chars(digits, digits + sizeof digits, port);
  return (v6 ? "[" + host + "]" : host) + ":" + std::string(digits, written.ptr);
}

}  // namespace monitor
