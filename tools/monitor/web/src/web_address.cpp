#include <monitor_web/web_address.h>

#include <boost/asio/ip/address.hpp>

#include <charconv>
#include <cstdint>

namespace monitor {
namespace {

namespace ip = boost::asio::ip;

std::optional<ip::address> numericAddress(const std::string &host) {
  boost::system::error_code error;
  const ip::address address = ip::make_address(host, error);
  if (error) return std::nullopt;
  return address;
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
    const auto address = numericAddress(host);
    if (!address || !address->is_v6() || address->to_v6().scope_id() != 0) return std::nullopt;
  } else if (const size_t colon = text.rfind(':'); colon != std::string::npos) {
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (host == "localhost") host = "127.0.0.1";
    const auto address = numericAddress(host);
    // Only the four-part dotted form, as inet_pton takes it.
    if (!address || !address->is_v4() || address->to_string() != host) return std::nullopt;
  }
  const std::optional<int> number = parsePort(port);
  if (!number) return std::nullopt;
  return WebAddress{host, *number};
}

bool isLoopback(const std::string &host) {
  const auto address = numericAddress(host);
  if (!address) return false;
  if (address->is_v6() && address->to_v6().is_v4_mapped()) {
    return ip::make_address_v4(ip::v4_mapped, address->to_v6()).is_loopback();
  }
  return address->is_loopback();
}

std::string hostAndPort(const std::string &host, int port) {
  const bool v6 = host.find(':') != std::string::npos;
  char digits[8];
  const auto written = std::to_chars(digits, digits + sizeof digits, port);
  return (v6 ? "[" + host + "]" : host) + ":" + std::string(digits, written.ptr);
}

std::set<std::string> loopbackAuthorities(const std::string &host, int port) {
  std::set<std::string> authorities;
  for (const std::string &name :
       {host, std::string("127.0.0.1"), std::string("localhost"), std::string("::1")}) {
    std::string withPort = hostAndPort(name, port);
    for (char &c : withPort) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (port == 80) authorities.insert(withPort.substr(0, withPort.rfind(':')));
    authorities.insert(std::move(withPort));
  }
  return authorities;
}

}  // namespace monitor
