#include "command_line/osc_target.h"

#include <number_text/number_text.h>

#include <boost/asio/io_context.hpp>

namespace monitor {

bool parseOscTarget(const std::string &text, OscTarget &target, std::string &error) {
  const std::string form =
      "'" + text + "' is not HOST:PORT with a port from 1 to 65535 (IPv6 in brackets: [::1]:9000)";
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos) {
    error = form;
    return false;
  }
  std::string host = text.substr(0, colon);
  const std::string port = text.substr(colon + 1);
  const bool bracketed = host.size() >= 2 && host.front() == '[' && host.back() == ']';
  if (bracketed) host = host.substr(1, host.size() - 2);
  uint64_t number = 0;
  // An IPv6 address must be bracketed: in "::1:9000" the port is anyone's guess.
  const bool hostShaped = !host.empty() && (bracketed || host.find(':') == std::string::npos);
  if (!hostShaped || !number_text::parseUnsigned(port, number) || number == 0 || number > 65535) {
    error = form;
    return false;
  }

  // The system's resolver (getaddrinfo) through Asio, which also starts the
  // socket library where one must be started (Windows).
  using Resolver = boost::asio::ip::udp::resolver;
  boost::asio::io_context context;
  Resolver resolver(context);
  const Resolver::flags flags =
      Resolver::numeric_service | (bracketed ? Resolver::numeric_host : Resolver::flags());
  boost::system::error_code status;
  const Resolver::results_type found = resolver.resolve(host, port, flags, status);
  if (status || found.empty()) {
    error = "cannot resolve '" + host + "' of '" + text +
            "': " + (status ? status.message() : std::string("no address"));
    return false;
  }
  target.text = text;
  target.addresses.clear();
  for (const auto &entry : found) target.addresses.push_back(entry.endpoint());
  return true;
}

}  // namespace monitor
