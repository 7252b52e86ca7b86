// Needs nothing but Halvex::Halvex: the header comes with the target.
#include <halvex.h>

#include <cstdio>

int main() {
  std::printf("Halvex %d.%d.%d connected: %s\n", HALVEX_VERSION_MAJOR, HALVEX_VERSION_MINOR,
              HALVEX_VERSION_PATCH, IsOpenVRConnected() ? "yes" : "no");
  return 0;
}
