/* Binding libHalvex at run time, on Linux with dlopen and on Windows with
 * LoadLibrary. The library stays loaded once bound: it holds the connection
 * to the runtime, which `clear halvex` must not cut. */
/* For dladdr, a GNU extension. */
#if !defined(_WIN32)
#define _GNU_SOURCE
#endif

#include "halvex_library.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static HalvexLibrary bound;
static int is_bound;

#if defined(_WIN32)

#include <windows.h>

/* The free() that the loaded module imports, read from its import address
 * table: the library's trigger arrays come from the malloc of its own C
 * runtime (msvcrt.dll for a MinGW build, the UCRT for an MSVC build), which
 * need not be the runtime this MEX file was linked with. */
static void *imported_free(HMODULE module) {
  const BYTE *base = (const BYTE *)module;
  const IMAGE_DOS_HEADER *dos = (const IMAGE_DOS_HEADER *)base;
  const IMAGE_NT_HEADERS *nt = (const IMAGE_NT_HEADERS *)(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY *imports =
      &nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports->VirtualAddress == 0) return NULL;
  for (const IMAGE_IMPORT_DESCRIPTOR *dll =
           (const IMAGE_IMPORT_DESCRIPTOR *)(base + imports->VirtualAddress);
       dll->Name != 0; ++dll) {
    if (dll->OriginalFirstThunk == 0) continue; /* names not kept */
    const IMAGE_THUNK_DATA *name = (const IMAGE_THUNK_DATA *)(base + dll->OriginalFirstThunk);
    const IMAGE_THUNK_DATA *address = (const IMAGE_THUNK_DATA *)(base + dll->FirstThunk);
    for (; name->u1.AddressOfData != 0; ++name, ++address) {
      if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal)) continue;
      const IMAGE_IMPORT_BY_NAME *by_name =
          (const IMAGE_IMPORT_BY_NAME *)(base + name->u1.AddressOfData);
      if (strcmp((const char *)by_name->Name, "free") == 0) {
        return (void *)(ULONG_PTR)address->u1.Function;
      }
    }
  }
  return NULL;
}

/* Halvex.dll in the folder of this MEX file, where build_halvex.m users put
 * it; false when the folder cannot be told or the path does not fit. */
static int beside_this_file(wchar_t *path, DWORD capacity) {
  HMODULE self = NULL;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          (LPCWSTR)(void *)&bound, &self)) {
    return 0;
  }
  const DWORD length = GetModuleFileNameW(self, path, capacity);
  if (length == 0 || length >= capacity) return 0;
  wchar_t *slash = wcsrchr(path, L'\\');
  if (slash == NULL) return 0;
  static const wchar_t name[] = L"Halvex.dll";
  if ((size_t)(slash + 1 - path) + sizeof name / sizeof name[0] > capacity) return 0;
  memcpy(slash + 1, name, sizeof name);
  return 1;
}

static void *open_library(char *shown, size_t shown_size, char *reason, size_t reason_size) {
  static wchar_t named[32768];
  static wchar_t full[32768];
  HMODULE module = NULL;
  const DWORD length = GetEnvironmentVariableW(L"HALVEX_LIBRARY", named, 32768);
  if (length > 0 && length < 32768) {
    /* A full path, so that the library's own imports (openvr_api.dll) are
     * looked for in its folder too. */
    const DWORD full_length = GetFullPathNameW(named, 32768, full, NULL);
    if (full_length == 0 || full_length >= 32768) {
      snprintf(shown, shown_size, "named by HALVEX_LIBRARY");
      snprintf(reason, reason_size, "the path cannot be made absolute");
      return NULL;
    }
    module = LoadLibraryExW(full, NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
  } else {
    if (beside_this_file(full, 32768)) {
      module = LoadLibraryExW(full, NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    if (module == NULL) {
      wcscpy(full, L"Halvex.dll");
      module = LoadLibraryW(full);
    }
  }
  if (WideCharToMultiByte(CP_UTF8, 0, full, -1, shown, (int)shown_size, NULL, NULL) == 0) {
    snprintf(shown, shown_size, "Halvex.dll");
  }
  if (module == NULL) {
    snprintf(reason, reason_size, "LoadLibrary error %lu", (unsigned long)GetLastError());
    return NULL;
  }
  void *release = imported_free(module);
  if (release == NULL) {
    snprintf(reason, reason_size,
             "it imports no free(), so its trigger arrays could not be released");
    FreeLibrary(module);
    return NULL;
  }
  memcpy(&bound.release, &release, sizeof release);
  return module;
}

static void *symbol_of(void *library, const char *name) {
  FARPROC symbol = GetProcAddress((HMODULE)library, name);
  void *pointer;
  memcpy(&pointer, &symbol, sizeof pointer);
  return pointer;
}

static void close_library(void *library) { FreeLibrary((HMODULE)library); }

#else

#include <dlfcn.h>
#include <sys/stat.h>

/* libHalvex.so.1 where a CMake build puts it relative to this MEX file
 * (HALVEX_MEX_LIBRARY_FROM_HERE, e.g. "../../libHalvex.so.1" in the build tree,
 * "../../../../../libHalvex.so.1" from Octave's site directory below lib/),
 * when that file exists; false otherwise. Found
 * from this file's own path, as the loader's run path would be, but also when
 * a sanitizer's dlopen interceptor hides who the caller is. */
static int installed_beside(char *path, size_t capacity) {
#if defined(HALVEX_MEX_LIBRARY_FROM_HERE)
  Dl_info self;
  if (dladdr((const void *)&bound, &self) == 0 || self.dli_fname == NULL) return 0;
  const char *slash = strrchr(self.dli_fname, '/');
  if (slash == NULL) return 0;
  const int length = snprintf(path, capacity, "%.*s/%s", (int)(slash - self.dli_fname),
                              self.dli_fname, HALVEX_MEX_LIBRARY_FROM_HERE);
  struct stat status;
  return length > 0 && (size_t)length < capacity && stat(path, &status) == 0;
#else
  (void)path;
  (void)capacity;
  return 0;
#endif
}

static void *open_library(char *shown, size_t shown_size, char *reason, size_t reason_size) {
  static char beside[4096];
  const char *named = getenv("HALVEX_LIBRARY");
  /* Else a bare name, looked for as any library is: LD_LIBRARY_PATH, the
   * loader's cache. */
  const char *file = named != NULL && named[0] != '\0'         ? named
                     : installed_beside(beside, sizeof beside) ? beside
                                                               : "libHalvex.so.1";
  snprintf(shown, shown_size, "%.*s", (int)shown_size - 1, file);
  void *library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) {
    const char *error = dlerror();
    const size_t length = strlen(file);
    /* dlerror mostly starts with the file name already. */
    if (error != NULL && strncmp(error, file, length) == 0 &&
        strncmp(error + length, ": ", 2) == 0) {
      error += length + 2;
    }
    snprintf(reason, reason_size, "%s", error != NULL ? error : "not loadable");
    return NULL;
  }
  /* The library allocates from the process's malloc. */
  bound.release = free;
  return library;
}

static void *symbol_of(void *library, const char *name) { return dlsym(library, name); }

static void close_library(void *library) { dlclose(library); }

#endif

const HalvexLibrary *halvex_library(char *message, size_t size) {
  if (is_bound) return &bound;
  char shown[256];
  char reason[256];
  void *library = open_library(shown, sizeof shown, reason, sizeof reason);
  if (library == NULL) {
    snprintf(message, size, "cannot load libHalvex %s: %s (set HALVEX_LIBRARY to its path)", shown,
             reason);
    return NULL;
  }
  const char *missing = NULL;
#define HALVEX_MEX_LOOK_UP(type, name, parameters)   \
  if (missing == NULL) {                             \
    void *symbol = symbol_of(library, #name);        \
    if (symbol == NULL) missing = #name;             \
    memcpy(&bound.name, &symbol, sizeof bound.name); \
  }
  HALVEX_EXPORTS(HALVEX_MEX_LOOK_UP)
#undef HALVEX_MEX_LOOK_UP
  if (missing != NULL) {
    snprintf(message, size, "%s is not a usable libHalvex: it lacks the export %s", shown, missing);
    close_library(library);
    return NULL;
  }
  is_bound = 1;
  return &bound;
}
