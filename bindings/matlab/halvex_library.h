/* libHalvex as the MEX function binds it: loaded by file name on first use and
 * kept for the life of the process, every export of the list looked up by
 * name, and the free() of the C runtime the library allocates from. */
#ifndef HALVEX_MATLAB_LIBRARY_H
#define HALVEX_MATLAB_LIBRARY_H

#include <halvex_exports.h>

#include <stddef.h>

/* One pointer per export, named and typed as halvex.h declares it. */
#define HALVEX_MEX_MEMBER(type, name, parameters) type(*name) parameters;
typedef struct HalvexLibrary {
  HALVEX_EXPORTS(HALVEX_MEX_MEMBER)
  /* Releases the arrays GetControllerPositionAtTriggerPress returns. */
  void (*release)(void *block);
} HalvexLibrary;
#undef HALVEX_MEX_MEMBER

/* The library named by the environment variable HALVEX_LIBRARY; else the one
 * beside this MEX file where the build installs them (Linux: the file
 * HALVEX_MEX_LIBRARY_FROM_HERE names, relative to this file's folder; Windows:
 * Halvex.dll in this file's folder) when it exists; else libHalvex.so.1
 * (Halvex.dll) as the system's loader finds it. Loads it on the first call and
 * then answers the same; after a failure the next call tries again. On
 * failure returns NULL and writes a one-line message of at most `size` bytes
 * to `message`. */
const HalvexLibrary *halvex_library(char *message, size_t size);

#endif /* HALVEX_MATLAB_LIBRARY_H */
