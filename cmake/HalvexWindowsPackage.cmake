# `cpack -G ZIP` in a Windows build with the tools: one archive of everything
# `cmake --install` installs (the library and its import libraries, the
# headers, the CMake package, the monitor, the simulated runtime, the scenes,
# the Python package and wheel, the examples with the C# binding, the MATLAB
# sources, the documentation), plus the licence and README.txt at its top.
# The archive holds one directory, halvex-VERSION-win64, to unpack anywhere.
install(FILES LICENSE DESTINATION . COMPONENT tools)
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
