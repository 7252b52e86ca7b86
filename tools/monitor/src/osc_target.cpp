#include "osc_target.h"

#include <netdb.h>
#include <number_text/number_text.h>

#include <cerrno>
#include <cstring>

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

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_protocol = IPPROTO_UDP;
  hints.ai_flags = AI_NUMERICSERV | (bracketed ? AI_NUMERICHOST : 0);
  addrinfo *found = nullptr;
  const int status = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  if (status != 0 || found == nullptr) {
    error = "cannot resolve '" + host + "' of '" + text +
            "': " + (status == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(status));
    return false;
  }
  target.text = text;
  target.addresses.clear();
  for (const addrinfo *entry = found; entry != nullptr; entry = entry->ai_next) {
    SocketAddress address{};
    std::memcpy(&address.address, entry->ai_addr, entry->ai_addrlen);
    address.length = entry->ai_addrlen;
    target.addresses.push_back(address);
  }
  freeaddrinfo(found);
  return true;
}

}  // namespace monitor
