# `cpack -G ZIP` in a Windows build with the tools: one archive of everything
# `cmake --install` installs (the library and its import libraries, the
# headers, the CMake package, the monitor, the simulated runtime, the scenes,
# the Python package and wheel, the examples with the C# binding, the MATLAB
# sources, the documentation), plus the licence and README.txt at its top.
# The archive holds one directory, halvex-VERSION-win64, to unpack anywhere.
install(FILES LICENSE DESTINATION . COMPONENT tools)
# The notices of what the Windows binaries carry compiled in, each as its
# source states it: three.js (the monitor's page), nlohmann-json and Boost's
# Asio and Beast (the monitor and libsimvr.dll), all in Halvex's own copyright
# file; oscpack's OSC encoder (the monitor); nlohmann-json's and Boost's
# copyright files once more as Debian states them; the mingw-w64 runtime and
# winpthreads (every program and DLL, linked statically), and GCC's libstdc++
# and libgcc (the same), each in Debian's copyright file of its package.
# Boost's whole copyright file is 2 MB; boost.txt is its licence.
install(FILES packaging/debian/copyright DESTINATION licenses RENAME halvex-and-three.js.txt
        COMPONENT tools)
set(halvex_boost_notice ${PROJECT_BINARY_DIR}/package/boost.txt)
file(READ packaging/debian/copyright halvex_copyright)
string(REGEX MATCH "\nLicense: BSL-1[.]0\n( [^\n]*\n)+" boost_licence "${halvex_copyright}")
if(NOT boost_licence)
  message(FATAL_ERROR "packaging/debian/copyright: no BSL-1.0 licence paragraph")
endif()
file(CONFIGURE OUTPUT ${halvex_boost_notice} CONTENT
     "Boost (Boost.Asio, Boost.Beast), compiled into halvex-monitor.exe and libsimvr.dll.\nCopyright: Boost project contributors\n${boost_licence}"
     @ONLY)
set(halvex_bundled_notices
    "${HALVEX_OSCPACK_SOURCE_DIR}/LICENSE=oscpack.txt"
    "/usr/share/doc/nlohmann-json3-dev/copyright=nlohmann-json.txt"
    "${halvex_boost_notice}=boost.txt"
    "/usr/share/doc/mingw-w64-common/copyright=mingw-w64-runtime-and-winpthreads.txt"
    "/usr/share/doc/gcc-mingw-w64-base/copyright=gcc-runtime-libraries.txt")
foreach(notice IN LISTS halvex_bundled_notices)
  string(REPLACE "=" ";" notice "${notice}")
  list(GET notice 0 from)
  list(GET notice 1 name)
  if(NOT EXISTS "${from}")
    message(FATAL_ERROR "${from}: the notice of a bundled library is missing; "
                        "scripts/install-deps installs it")
  endif()
  install(FILES "${from}" DESTINATION licenses RENAME ${name} COMPONENT tools)
endforeach()
install(FILES packaging/windows/README.txt DESTINATION . COMPONENT tools)
install(DIRECTORY examples/c examples/cpp examples/csharp examples/consumer-cmake
        DESTINATION ${HALVEX_INSTALL_EXAMPLES_DIR} COMPONENT tools
        PATTERN csharp/tests EXCLUDE)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME halvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME halvex-${PROJECT_VERSION}-win64)
set(CPACK_COMPONENTS_ALL runtime development tools)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
