# What `cmake --install` puts beside the library and its header: the CMake
# package (Halvex::Halvex) and halvex.pc. Both find the installed tree relative
# to themselves, so an install moved or made with --prefix still works.
include(CMakePackageConfigHelpers)

set(HALVEX_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Halvex)

install(EXPORT HalvexTargets NAMESPACE Halvex:: DESTINATION ${HALVEX_CMAKE_PACKAGE_DIR}
        COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/HalvexConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/package/HalvexConfig.cmake
                              INSTALL_DESTINATION ${HALVEX_CMAKE_PACKAGE_DIR})
# The sixteen exports keep their meaning within a major version.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/HalvexConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/HalvexConfig.cmake
              ${PROJECT_BINARY_DIR}/package/HalvexConfigVersion.cmake
        DESTINATION ${HALVEX_CMAKE_PACKAGE_DIR} COMPONENT development)

# halvex.pc in two forms, chosen when installing: installed into /usr (the
# Debian packages) it names /usr itself, so that pkg-config prints plain
# paths, and none at all for the system's include and library directories;
# installed anywhere else it finds the tree from ${pcfiledir}, e.g.
# "${pcfiledir}/../../.." for lib/x86_64-linux-gnu/pkgconfig, so that the
# installed tree may be moved.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  message(FATAL_ERROR "halvex.pc: CMAKE_INSTALL_LIBDIR must be relative to the prefix")
endif()
file(RELATIVE_PATH pc_prefix_from_pcfiledir "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
string(REGEX REPLACE "/$" "" pc_prefix_from_pcfiledir "${pc_prefix_from_pcfiledir}")
set(pc_forms system relocatable)
set(pc_prefixes /usr "\${pcfiledir}/${pc_prefix_from_pcfiledir}")
foreach(form prefix IN ZIP_LISTS pc_forms pc_prefixes)
  set(HALVEX_PC_PREFIX "${prefix}")
  configure_file(${CMAKE_CURRENT_LIST_DIR}/halvex.pc.in ${PROJECT_BINARY_DIR}/package/${form}/halvex.pc
                 @ONLY)
endforeach()
install(CODE "
  set(halvex_pc_form relocatable)
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(halvex_pc_form system)
  endif()
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\" TYPE FILE
       FILES \"${PROJECT_BINARY_DIR}/package/\${halvex_pc_form}/halvex.pc\")"
  COMPONENT development)
