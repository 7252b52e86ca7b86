// Feeds arbitrary bytes to the remote room's URL reader and to the token
// hider of its messages. A finding is a crash, a sanitizer report, a URL taken
// whose parts could end the request line or add a header (anything but
// printable ASCII without spaces), that has no host, a port outside 1 to
// 65535 or a target that is no path, a refusal without its reason, or a
// message text that still shows a token.
#include <simvr_remote/remote_url.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_checks.h"

namespace {

using namespace simvr::remote;

constexpr fuzz_checks::Finding finding{"remote URL"};

bool printable(std::string_view text) {
  for (const char c : text) {
    if (c <= ' ' || c > '~') return false;
  }
  return true;
}

// Every "token=" that starts a query parameter is followed by "***" and the
// parameter's end.
bool tokensHidden(std::string_view text) {
  const size_t query = text.find('?');
  if (query == std::string_view::npos) return true;
  size_t at = query + 1;
  while (at <= text.size()) {
    const size_t end = std::min(text.find('&', at), text.size());
    const std::string_view parameter = text.substr(at, end - at);
    if (parameter.substr(0, 6) == "token=" && parameter != "token=***") return false;
    at = end + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view input(reinterpret_cast<const char *>(data), size);
  std::string error;
  const std::optional<RemoteUrl> url = parseRemoteUrl(input, error);
  if (url.has_value() == !error.empty()) finding("not exactly one of a URL and a reason");
  if (url) {
    if (input.size() > kMaxUrlBytes) finding("a URL beyond its bound taken");
    if (url->host.empty()) finding("a URL without a host taken");
    for (const std::string *part : {&url->host, &url->port, &url->target, &url->authority}) {
      if (!printable(*part)) finding("a part of a URL taken that is not printable ASCII");
    }
    if (url->target.empty() || url->target.front() != '/') finding("a target that is no path");
    if (url->target.size() > kMaxUrlBytes + 7) finding("a target beyond the URL's bound");
    size_t digits = 0;
    unsigned long port = 0;
    for (const char c : url->port) {
      if (c < '0' || c > '9' || ++digits > 5) finding("a port that is no number of 1 to 65535");
      port = port * 10 + static_cast<unsigned long>(c - '0');
    }
    if (digits == 0 || port < 1 || port > 65535) finding("a port that is no number of 1 to 65535");
  }
  const std::string shown = withoutToken(input);
  if (!tokensHidden(shown)) finding("a token shown");
  if (withoutToken(shown) != shown) finding("a token hidden twice shows otherwise");
  return 0;
}
