# `cpack -G ZIP` in a Windows build with the tools: one archive of everything
# `cmake --install` installs (the library and its import libraries, the
# headers, the CMake package, the monitor, the simulated runtime, the scenes,
# the Python package and wheel, the examples with the C# binding, the MATLAB
# sources, the documentation), plus the licence and README.txt at its top.
# The archive holds one directory, halvex-VERSION-win64, to unpack anywhere.
install(FILES LICENSE DESTINATION . COMPONENT tools)
# The notices of what the Windows binaries carry compiled in, each as its
# source states it: three.js (the monitor's page; in Halvex's own copyright
# file), oscpack's OSC encoder and nlohmann-json (Debian's copyright file of
# its package). Boost's licence asks no notice of machine code.
install(FILES packaging/debian/copyright DESTINATION licenses RENAME halvex-and-three.js.txt
        COMPONENT tools)
set(halvex_bundled_notices
    "${HALVEX_OSCPACK_SOURCE_DIR}/LICENSE=oscpack.txt"
    "/usr/share/doc/nlohmann-json3-dev/copyright=nlohmann-json.txt")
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
        DESTINATION ${HALVEX_INSTALL_DATA_DIR}/examples COMPONENT tools
        PATTERN csharp/tests EXCLUDE)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME halvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME halvex-${PROJECT_VERSION}-win64)
set(CPACK_COMPONENTS_ALL runtime development tools)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
