/* Built against an installed Halvex through pkg-config only:
 *   cc consumer.c $(pkg-config --cflags --libs halvex) */
#include <halvex.h>

#include <stdio.h>

int main(void) {
  printf("Halvex connected: %s\n", IsOpenVRConnected() ? "yes" : "no");
  return 0;
}
