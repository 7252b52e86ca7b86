#include <simvr_remote/remote_url.h>

#include <escaped_text/escaped_text.h>
#include <number_text/number_text.h>

#include <algorithm>

namespace simvr::remote {
namespace {

bool printable(std::string_view text) {
  for (const char c : text) {
    if (c <= ' ' || c > '~') return false;
  }
  return true;
}

bool nameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

bool ipv6Character(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' ||
         c == '.';
}

template <typename Accepts>
bool allOf(std::string_view text, Accepts accepts) {
  for (const char c : text) {
    if (!accepts(c)) return false;
  }
  return true;
}

}  // namespace

std::optional<RemoteUrl> parseRemoteUrl(std::string_view text, std::string &error) {
  error.clear();
  constexpr std::string_view kScheme = "http://";
  if (text.size() > kMaxUrlBytes) {
    error = "a remote URL is at most 2048 bytes";
  } else if (!printable(text)) {
    error = "a remote URL holds printable ASCII only, without spaces";
  } else if (text.substr(0, kScheme.size()) != kScheme) {
    error = "a remote URL starts with http:// (as http://HOST:PORT/frames)";
  }
  if (!error.empty()) return std::nullopt;
  std::string_view rest = text.substr(kScheme.size());
  const size_t pathAt = rest.find_first_of("/?");
  std::string_view authority = rest.substr(0, pathAt);
  std::string_view target = pathAt == std::string_view::npos ? "" : rest.substr(pathAt);
  if (target.find('#') != std::string_view::npos) {
    error = "a remote URL has no fragment (#)";
    return std::nullopt;
  }

  RemoteUrl url;
  std::string_view port;
  if (!authority.empty() && authority.front() == '[') {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos || close + 1 >= authority.size() ||
        authority[close + 1] != ':') {
      error = "a remote URL names an IPv6 host as [ADDRESS]:PORT";
      return std::nullopt;
    }
    url.host = std::string(authority.substr(1, close - 1));
    port = authority.substr(close + 2);
    if (url.host.empty() || !allOf(url.host, ipv6Character)) {
      error = "not an IPv6 address in a remote URL: " + url.host;
      return std::nullopt;
    }
  } else {
    const size_t colon = authority.rfind(':');
    if (colon == std::string_view::npos) {
      error = "a remote URL names its port (http://HOST:PORT/frames)";
      return std::nullopt;
    }
    url.host = std::string(authority.substr(0, colon));
    port = authority.substr(colon + 1);
    if (url.host.empty() || !allOf(url.host, nameCharacter)) {
      error = "not a host name or address in a remote URL: " + url.host;
      return std::nullopt;
    }
  }
  uint64_t number = 0;
  if (!number_text::parseUnsigned(port, number) || number < 1 || number > 65535) {
    error = "a remote URL's port is 1 to 65535";
    return std::nullopt;
  }
  url.port = std::to_string(number);
  url.authority = std::string(authority);
  url.target = target.empty() || target.front() == '?' ? "/frames" + std::string(target)
                                                       : std::string(target);
  return url;
}

std::string withoutToken(std::string_view url) {
  std::string out(url);
  const size_t query = out.find('?');
  if (query == std::string::npos) return out;
  size_t at = query + 1;
  while (at < out.size()) {
    const size_t end = std::min(out.find('&', at), out.size());
    if (out.compare(at, 6, "token=") == 0 && at + 6 <= end) {
      out.replace(at + 6, end - at - 6, "***");
      at = at + 6 + 3 + 1;
    } else {
      at = end + 1;
    }
  }
  return out;
}

std::string shownUrl(std::string_view url) {
  return escaped_text::messagePart(withoutToken(url), kShownUrlBytes);
}

}  // namespace simvr::remote
