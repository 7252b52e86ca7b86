// The token a web view asks of its clients (beyond the loopback always, on it
// when given), so only those given it read the tracking data. It travels in
// the clear: the stream is not encrypted (docs/remote.md says how to tunnel it).
#ifndef HALVEX_MONITOR_WEB_TOKEN_H
#define HALVEX_MONITOR_WEB_TOKEN_H

#include <string>
#include <string_view>

namespace monitor {

// 16 to 128 characters, each a letter, a digit or one of "-._~": what a URL's
// query carries as it is and a header holds without quoting.
bool validWebToken(std::string_view token, std::string &error);

// 32 such characters (192 bits) from the system's random source.
std::string randomWebToken();

// The --web-token value that asks for a random token in place of one given
// (which a command line would show to other users of the machine).
inline constexpr std::string_view kRandomWebToken = "random";

// Whether a request carries `token`: as "Authorization: Bearer TOKEN" (the
// scheme in any letter case) or as the query's "token=TOKEN". Compared in
// time that does not depend on where the two differ.
bool requestHasToken(std::string_view target, std::string_view authorization,
                     std::string_view token);

}  // namespace monitor

#endif  // HALVEX_MONITOR_WEB_TOKEN_H
