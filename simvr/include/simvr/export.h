// SIMVR_API marks what libsimvr exports: the control API (control.h) and the
// client core its runtime module hands the loader. Everything else in the
// library, the scene library linked into it included, stays hidden inside it.
#ifndef SIMVR_EXPORT_H
#define SIMVR_EXPORT_H

#if defined(_WIN32)
#if defined(SIMVR_BUILDING_LIBRARY)
#define SIMVR_API __declspec(dllexport)
#else
#define SIMVR_API __declspec(dllimport)
#endif
#else
#define SIMVR_API __attribute__((visibility("default")))
#endif

#endif  // SIMVR_EXPORT_H
