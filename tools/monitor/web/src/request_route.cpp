#include "request_route.h"

#include <monitor_web/web_token.h>

#include <string>

namespace monitor {
namespace {

Route refused(int status, const char *text) { return {Route::Refused, status, nullptr, text}; }

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char &c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool startsWithHttp(std::string_view target) {
  return target.size() >= 7 && lowered(target.substr(0, 7)) == "http://";
}

}  // namespace

Route routeRequest(const RouteRequest &request) {
  if (request.hasBody) return refused(413, "no request here takes a body\n");
  if (request.hostHeaders > 1) return refused(400, "more than one Host header\n");
  if (request.hostHeaders == 0 && request.version >= 11) {
    return refused(400, "an HTTP/1.1 request needs a Host header\n");
  }

  // The absolute form names the server itself; it stands in for the Host header.
  std::string_view authority = request.host;
  bool named = request.hostHeaders == 1;
  std::string_view path = request.target;
  if (startsWithHttp(path)) {
    path.remove_prefix(7);
    const size_t end = path.find_first_of("/?#");
    authority = path.substr(0, end);
    path = end == std::string_view::npos ? std::string_view("/") : path.substr(end);
    named = true;
    if (!path.empty() && path.front() != '/') return refused(400, "not a request target\n");
  } else if (path.empty() || path.front() != '/') {
    return refused(400, "not a request target\n");
  }
  // DNS rebinding: a page elsewhere that a browser sends here by renaming its
  // host must not read the stream, so only this server's own names pass.
  if (request.authorities != nullptr && named &&
      request.authorities->count(lowered(authority)) == 0) {
    return refused(403, "this server answers only to its own address\n");
  }
  path = path.substr(0, path.find('?'));

  const std::string wanted(path);
  Route route{Route::Refused, 404, nullptr, "not found\n"};
  if (wanted == "/frames") {
    route = {Route::Frames, 200, nullptr, nullptr};
  } else if (wanted == "/favicon.ico") {
    route = {Route::NoIcon, 204, nullptr, nullptr};
  } else if (const WebAsset *asset = findWebAsset(wanted.c_str())) {
    route = {Route::Asset, 200, asset, nullptr};
  } else {
    return route;
  }
  // HEAD is answered as GET would be, without the content.
  if (request.method != "GET" && request.method != "HEAD") {
    return refused(405, "only GET and HEAD are answered\n");
  }
  // The page and its scripts hold nothing of the room: only the stream asks
  // for the token.
  if (route.kind == Route::Frames && !request.token.empty() &&
      !requestHasToken(request.target, request.authorization, request.token)) {
    return refused(401, "the stream needs its token: Authorization: Bearer TOKEN or ?token=\n");
  }
  return route;
}

}  // namespace monitor
