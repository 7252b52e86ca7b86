# The mingw-w64 cross-build with the posix threading variant (std::thread,
# std::mutex), for the Windows test build: simulated runtime, loader stand-in
# and tests. Every program and DLL is linked statically (HalvexBuildFlags), so
# none needs libwinpthread-1.dll.
set(HALVEX_MINGW_THREADS posix)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake)
