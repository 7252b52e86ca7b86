// Debian's cpp-httplib is a shared library built without ThreadSanitizer: the
// atomics it synchronises its threads with are invisible to the sanitizer, so
// what its memcpy and memcmp calls touch would be reported as races inside it
// that cannot be told from real ones. Under ThreadSanitizer those calls go
// unchecked; every access of this project's own code is still checked.
// Included by exactly one source file of each program that uses cpp-httplib.
#ifndef HALVEX_MONITOR_WEB_UNINSTRUMENTED_HTTPLIB_H
#define HALVEX_MONITOR_WEB_UNINSTRUMENTED_HTTPLIB_H

#if defined(__SANITIZE_THREAD__)
extern "C" const char *__tsan_default_suppressions() {
  return "called_from_lib:libcpp-httplib.so\n";
}
#endif

#endif  // HALVEX_MONITOR_WEB_UNINSTRUMENTED_HTTPLIB_H
