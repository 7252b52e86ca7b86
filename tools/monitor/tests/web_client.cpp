#include "web_client.h"

#include <chrono>
#include <thread>

#include <monitor_web/uninstrumented_httplib.h>

#include "monitor_process.h"

namespace web_test {

std::optional<Address> waitForWebAddress(const std::filesystem::path &out,
                                         const std::function<bool()> &running) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline && running()) {
    const std::string text = monitor_test::readFile(out);
    const size_t at = text.find(" web=http://");
    const size_t end = text.find("/\n", at);
    if (at != std::string::npos && end != std::string::npos) {
      const std::string hostAndPort = text.substr(at + 12, end - at - 12);
      const size_t colon = hostAndPort.rfind(':');
      std::string host = hostAndPort.substr(0, colon);
      if (host.size() > 1 && host.front() == '[') host = host.substr(1, host.size() - 2);
      return Address{host, std::stoi(hostAndPort.substr(colon + 1))};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

int readEvents(const Address &address, const std::function<bool(const std::string &)> &enough,
               const httplib::Headers &headers) {
  httplib::Client client(address.host, address.port);
  client.set_read_timeout(std::chrono::seconds(15));
  std::string pending;
  int status = 0;
  client.Get(
      "/frames", headers,
      [&](const httplib::Response &response) {
        status = response.status;
        return true;
      },
      [&](const char *data, size_t length) {
        pending.append(data, length);
        for (size_t end; (end = pending.find("\n\n")) != std::string::npos;) {
          const std::string event = pending.substr(0, end);
          pending.erase(0, end + 2);
          if (event.rfind("data: ", 0) == 0 && enough(event.substr(6))) return false;
        }
        return true;
      });
  return status;
}

}  // namespace web_test
