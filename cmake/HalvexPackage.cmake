# What `cmake --install` puts beside the library and its header: the CMake
# package (Halvex::Halvex) and halvex.pc. Both find the installed tree relative
# to themselves, so an install moved or made with --prefix still works.
include(CMakePackageConfigHelpers)

set(HALVEX_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Halvex)

install(EXPORT HalvexTargets NAMESPACE Halvex:: DESTINATION ${HALVEX_CMAKE_PACKAGE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/HalvexConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/package/HalvexConfig.cmake
                              INSTALL_DESTINATION ${HALVEX_CMAKE_PACKAGE_DIR})
# The sixteen exports keep their meaning within a major version.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/HalvexConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/HalvexConfig.cmake
              ${PROJECT_BINARY_DIR}/package/HalvexConfigVersion.cmake
        DESTINATION ${HALVEX_CMAKE_PACKAGE_DIR})

# ${pcfiledir} back up to the prefix, e.g. "../.." for lib/pkgconfig.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  message(FATAL_ERROR "halvex.pc: CMAKE_INSTALL_LIBDIR must be relative to the prefix")
endif()
file(RELATIVE_PATH HALVEX_PC_PREFIX_FROM_PCFILEDIR "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
string(REGEX REPLACE "/$" "" HALVEX_PC_PREFIX_FROM_PCFILEDIR "${HALVEX_PC_PREFIX_FROM_PCFILEDIR}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/halvex.pc.in ${PROJECT_BINARY_DIR}/package/halvex.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/halvex.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
