// The files of the live room page, compiled into the monitor (the page, its
// script and style, and the three.js modules it imports).
#ifndef HALVEX_MONITOR_WEB_ASSETS_H
#define HALVEX_MONITOR_WEB_ASSETS_H

#include <cstddef>

namespace monitor {

struct WebAsset {
  const char *path;  // as requested, e.g. "/" or "/build/three.module.js"
  const char *contentType;
  const char *data;
  size_t size;
};

// Every asset, ending with one whose path is null.
extern const WebAsset kWebAssets[];

const WebAsset *findWebAsset(const char *path);

}  // namespace monitor

#endif  // HALVEX_MONITOR_WEB_ASSETS_H
