// What a request head asks for, decided from its method, target and Host
// alone: which of the served things, or which refusal.
#ifndef HALVEX_MONITOR_WEB_REQUEST_ROUTE_H
#define HALVEX_MONITOR_WEB_REQUEST_ROUTE_H

#include <set>
#include <string>
#include <string_view>

#include "web_assets.h"

namespace monitor {

struct RouteRequest {
  std::string_view method;
  std::string_view target;  // origin form "/path?query" or absolute form "http://host/path"
  int version;              // 10 for HTTP/1.0, 11 for HTTP/1.1
  int hostHeaders;          // how many Host headers came
  std::string_view host;    // the first one's value
  bool hasBody;             // a Content-Length above 0, or Transfer-Encoding
  // Authorities accepted, in lower case; null: any (a server beyond the loopback).
  const std::set<std::string> *authorities;
  // The token /frames asks for; empty: none.
  std::string_view token = {};
  std::string_view authorization = {};  // the Authorization header's value
};

struct Route {
  enum Kind { Asset, Frames, NoIcon, Refused } kind;
  int status;             // 200, 204, or the refusal's
  const WebAsset *asset;  // for Asset
  const char *text;       // for Refused: the body, one line
};

Route routeRequest(const RouteRequest &request);

}  // namespace monitor

#endif  // HALVEX_MONITOR_WEB_REQUEST_ROUTE_H
