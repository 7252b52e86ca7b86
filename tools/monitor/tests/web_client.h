// For tests of the web view: finding the address a monitor listens on, and
// reading /frames as a browser's EventSource does.
#ifndef HALVEX_MONITOR_TESTS_WEB_CLIENT_H
#define HALVEX_MONITOR_TESTS_WEB_CLIENT_H

#include <httplib.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace web_test {

struct Address {
  std::string host;  // without brackets
  int port;
};

// The web view's address, from " web=http://HOST:PORT/" on the connect line
// the monitor writes to `out`; waits while `running` says so, 30 s at most.
std::optional<Address> waitForWebAddress(const std::filesystem::path &out,
                                         const std::function<bool()> &running);

// Reads /frames until `enough` says so (given each event's data) or the
// stream ends; the response's status, 0 when no answer came.
int readEvents(const Address &address, const std::function<bool(const std::string &)> &enough,
               const httplib::Headers &headers = {});

}  // namespace web_test

#endif  // HALVEX_MONITOR_TESTS_WEB_CLIENT_H
