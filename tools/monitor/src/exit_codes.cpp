#include "exit_codes.h"

#include <cstdio>

namespace monitor {

int fail(int code, const std::string &message) {
  std::fprintf(stderr, "halvex-monitor: %s\n", message.c_str());
  return code;
}

}  // namespace monitor
