/* Built against an installed Halvex through pkg-config only:
 *   cc consumer.c $(pkg-config --cflags --libs halvex) */
#include <halvex.h>

#include <stdio.h>

int main(void) {
  printf("Halvex %d.%d.%d connected: %s\n", HALVEX_VERSION_MAJOR, HALVEX_VERSION_MINOR,
         HALVEX_VERSION_PATCH, IsOpenVRConnected() ? "yes" : "no");
  return 0;
}
