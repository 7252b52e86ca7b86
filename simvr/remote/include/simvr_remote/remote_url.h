// Where a remote room is read from: another monitor's web view,
// "http://HOST:PORT/frames", with "?token=..." when that view asks for one.
#ifndef SIMVR_REMOTE_REMOTE_URL_H
#define SIMVR_REMOTE_REMOTE_URL_H

#include <optional>
#include <string>
#include <string_view>

namespace simvr::remote {

// The longest URL taken: it goes into a request line and a Host header.
inline constexpr size_t kMaxUrlBytes = 2048;

struct RemoteUrl {
  std::string host;       // a name, an IPv4 address, or an IPv6 address without brackets
  std::string port;       // 1 to 65535, as digits
  std::string target;     // "/frames" or "/frames?token=...": the path and query asked for
  std::string authority;  // the Host header: host (bracketed when IPv6) and port
};

// "http://HOST:PORT/PATH[?QUERY]": HOST a name, an IPv4 address or an IPv6
// address in brackets; PORT required; the path "/frames" when left out.
// Printable ASCII only, no spaces, at most kMaxUrlBytes, so nothing in it can
// end the request line or add a header. Nothing, with `error` set, otherwise.
std::optional<RemoteUrl> parseRemoteUrl(std::string_view text, std::string &error);

// The URL with the value of a "token" query parameter replaced by "***", for
// messages: a token is never printed.
std::string withoutToken(std::string_view url);

// The longest part of a URL a message shows.
inline constexpr size_t kShownUrlBytes = 256;

// Text that may be a URL (a value from a command line, the environment or a
// scene) as a one-line message shows it: its token as "***", at most
// kShownUrlBytes of it (then "..."), and every character that is not shown as
// it is escaped, so that neither a line end nor a control sequence gets through.
std::string shownUrl(std::string_view url);

}  // namespace simvr::remote

#endif  // SIMVR_REMOTE_REMOTE_URL_H
