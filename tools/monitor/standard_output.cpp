#include "standard_output.h"

#include <cstdio>

namespace monitor {

bool writeStandardOutput(const std::string &text) {
  std::fputs(text.c_str(), stdout);
  return std::fflush(stdout) == 0;
}

}  // namespace monitor
