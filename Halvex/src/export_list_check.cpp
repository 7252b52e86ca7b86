// The list of exports and the declarations agree: every row of
// halvex_exports.h names a function that halvex.h declares, with exactly the
// row's return and parameter types. (A function declared but not listed is
// left out of the export table; the export tests find it.)
#include "halvex.h"
#include "halvex_exports.h"

#include <type_traits>

#define HALVEX_CHECK_ROW(type, name, parameters)                            \
  static_assert(std::is_same<decltype(&::name), type(*) parameters>::value, \
                "halvex_exports.h lists " #name " with another type than halvex.h declares");
HALVEX_EXPORTS(HALVEX_CHECK_ROW)
#undef HALVEX_CHECK_ROW
