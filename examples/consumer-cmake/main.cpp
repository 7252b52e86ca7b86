// Needs nothing but Halvex::Halvex: the header comes with the target.
#include <halvex.h>

#include <cstdio>

int main() {
  std::printf("Halvex connected: %s\n", IsOpenVRConnected() ? "yes" : "no");
  return 0;
}
