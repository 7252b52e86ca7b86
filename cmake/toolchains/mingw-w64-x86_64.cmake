# Cross-compiles Halvex.dll for 64-bit Windows with Debian's mingw-w64
# (g++-mingw-w64-x86-64, binutils-mingw-w64-x86-64):
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake
# The win32 threading variant: the library starts no threads, and this one
# needs no libwinpthread-1.dll beside the DLL. The test build, whose simulated
# runtime and tests use std::thread and std::mutex, takes the posix variant
# instead (mingw-w64-x86_64-posix.cmake), linked statically.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

if(NOT HALVEX_MINGW_THREADS)
  set(HALVEX_MINGW_THREADS win32)
endif()
set(HALVEX_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${HALVEX_MINGW_PREFIX}-gcc-${HALVEX_MINGW_THREADS})
set(CMAKE_CXX_COMPILER ${HALVEX_MINGW_PREFIX}-g++-${HALVEX_MINGW_THREADS})
set(CMAKE_RC_COMPILER ${HALVEX_MINGW_PREFIX}-windres)
set(CMAKE_DLLTOOL ${HALVEX_MINGW_PREFIX}-dlltool)
set(CMAKE_OBJDUMP ${HALVEX_MINGW_PREFIX}-objdump)

# Headers and libraries come from the Windows sysroot only, never from the
# build machine; programs (cmake helpers) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${HALVEX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
