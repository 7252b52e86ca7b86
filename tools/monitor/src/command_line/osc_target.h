// Where --osc sends: HOST:PORT, resolved once when the command line is read,
// so the frame loop never waits for a name server.
#ifndef HALVEX_MONITOR_OSC_TARGET_H
#define HALVEX_MONITOR_OSC_TARGET_H

#include <boost/asio/ip/udp.hpp>

#include <string>
#include <vector>

namespace monitor {

using SocketAddress = boost::asio::ip::udp::endpoint;

struct OscTarget {
  std::string text;                      // as given, for messages
  std::vector<SocketAddress> addresses;  // in the resolver's order of preference
};

// Reads "HOST:PORT": an IPv4 address, an IPv6 address in brackets ("[::1]:9000")
// or a host name, and a port from 1 to 65535. False with a message in `error`
// when the text is no such thing or the name does not resolve.
bool parseOscTarget(const std::string &text, OscTarget &target, std::string &error);

}  // namespace monitor

#endif  // HALVEX_MONITOR_OSC_TARGET_H
