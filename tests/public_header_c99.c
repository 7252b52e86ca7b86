/* Builds only if the public headers are plain C99. Takes the address of every
 * listed export as a pointer of the list's type, so a missing declaration
 * fails the build and a declaration of another type draws a diagnostic. */
#include <halvex.h>
#include <halvex_exports.h>

#define HALVEX_TYPED_ADDRESS(type, name, parameters) \
  type(*const name##_as_listed) parameters = name;
HALVEX_EXPORTS(HALVEX_TYPED_ADDRESS)
#undef HALVEX_TYPED_ADDRESS
