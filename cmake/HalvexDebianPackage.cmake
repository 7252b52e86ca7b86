# `cpack -G DEB`: Debian packages of what `cmake --install` installs, into
# /usr, one per install component, split as Debian splits a library and its
# bindings:
#   runtime      libhalvex1     the shared library, its symbols file and the
#                               ldconfig trigger (Multi-Arch: same)
#   development  libhalvex-dev  the headers, the libHalvex.so link, the CMake
#                               package, halvex.pc (Multi-Arch: same)
#   python       python3-halvex the Python package in /usr/lib/python3/
#                               dist-packages (Architecture: all), compiled
#                               when installed and its compiled files removed
#                               with it, as Debian's python3 packages do
#   octave       octave-halvex  the MEX function and its help in Octave's site
#                               directory for MEX files of its API (when
#                               mkoctfile is found)
#   tools        halvex-tools   everything else: the monitor and its man page,
#                               the simulated runtime, scenes, the Python
#                               wheel, the MATLAB sources, the documentation
#                               and the examples (with the C# binding)
# An install rule names its component; whatever is installed with COMPONENT
# tools lands in halvex-tools. Each package carries the copyright file
# (packaging/debian/copyright) and the changelog made from CHANGELOG.md in
# /usr/share/doc/<package>/, and its lintian overrides. Versions come from
# halvex.h; Depends from dpkg-shlibdeps, plus the packages' own links: the
# development files, the bindings and the tools (whose monitor loads the
# library at run time) need the library of the same version.
set(halvex_debian_dir ${PROJECT_SOURCE_DIR}/packaging/debian)
set(halvex_debian_build_dir ${PROJECT_BINARY_DIR}/debian-package)
set(halvex_library_package libhalvex${PROJECT_VERSION_MAJOR})

set(CPACK_PACKAGE_NAME halvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${HALVEX_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Installed files stripped, as Debian ships them; the build tree keeps its
# debug information (the ABI check reads it).
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# Each package's Description below starts with its own synopsis line.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_COMPONENTS_ALL runtime development python tools)
if(TARGET halvex_mex_installed)
  list(APPEND CPACK_COMPONENTS_ALL octave)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE halvex)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libsimvr.so lives beside vrclient.so, in the runtime directory.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    usr/${HALVEX_INSTALL_SIMVR_RUNTIME_DIR}/bin/linux64)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${halvex_library_package})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
    "VR tracking state from OpenVR through a C boundary - shared library
libHalvex reads controller roles, generic trackers, positions, orientation
quaternions, pose matrices and trigger presses from the OpenVR runtime
through sixteen C functions (symbol version HALVEX_1.0), for host
applications in C, C++, Python, C# or MATLAB.
.
This package holds the shared library.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libhalvex-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "VR tracking state from OpenVR - development files
libHalvex reads controller roles, generic trackers, positions, orientation
quaternions, pose matrices and trigger presses from the OpenVR runtime
through sixteen C functions.
.
This package holds the headers halvex.h and halvex_exports.h, the link
libHalvex.so, the CMake package (find_package(Halvex)) and halvex.pc.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME halvex-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_TOOLS_DEPENDS runtime)
set(CPACK_DEBIAN_TOOLS_DESCRIPTION
    "VR tracking state from OpenVR - monitor and simulated runtime
halvex-monitor shows live what libHalvex reads from the OpenVR runtime, as a
table, plain lines, CSV or JSON, records and replays sessions, and streams
them over OSC or to a browser. A simulated OpenVR runtime with example
scenes lets hosts run without a headset.
.
This package also holds the example hosts with the C# binding, the Python
wheel, the MATLAB sources of the MEX function and the documentation.")

set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-halvex)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
set(CPACK_COMPONENT_PYTHON_DEPENDS runtime)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3:any")
set(CPACK_DEBIAN_PYTHON_DESCRIPTION
    "VR tracking state from OpenVR - Python 3 module
libHalvex reads controller roles, generic trackers, positions, orientation
quaternions, pose matrices and trigger presses from the OpenVR runtime
through sixteen C functions.
.
This package holds the Python 3 module halvex, which loads libHalvex with
ctypes and can point the OpenVR loader at the simulated runtime of
halvex-tools.")
# Its maintainer scripts, under the names dpkg gives them (the copies keep
# their mode).
file(MAKE_DIRECTORY ${halvex_debian_build_dir}/python)
foreach(script IN ITEMS postinst prerm)
  file(COPY_FILE ${halvex_debian_dir}/python.${script} ${halvex_debian_build_dir}/python/${script}
       ONLY_IF_DIFFERENT)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${halvex_debian_dir}/python.${script})
endforeach()
set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA
    ${halvex_debian_build_dir}/python/postinst ${halvex_debian_build_dir}/python/prerm)

set(CPACK_DEBIAN_OCTAVE_PACKAGE_NAME octave-halvex)
set(CPACK_DEBIAN_OCTAVE_PACKAGE_SECTION math)
set(CPACK_COMPONENT_OCTAVE_DEPENDS runtime)
set(CPACK_DEBIAN_OCTAVE_PACKAGE_DEPENDS "octave-abi-${HALVEX_OCTAVE_ABI}")
set(CPACK_DEBIAN_OCTAVE_DESCRIPTION
    "VR tracking state from OpenVR - GNU Octave function
libHalvex reads controller roles, generic trackers, positions, orientation
quaternions, pose matrices and trigger presses from the OpenVR runtime
through sixteen C functions.
.
This package holds the MEX function halvex for GNU Octave, on Octave's path
as installed: halvex('init'), halvex('position', i) and the rest, one
command per function of the library; 'help halvex' lists them.")

# The symbols file: every listed export at the version its node was first
# released in (HALVEX_1.0: 1.0), and the node's own symbol; the shlibs file
# says the same for the library as a whole.
include(${PROJECT_SOURCE_DIR}/Halvex/halvex_exports.cmake)
halvex_read_exports(halvex_symbols)
string(REGEX REPLACE "^HALVEX_" "" halvex_node_version ${HALVEX_EXPORTS_VERSION_NODE})
set(symbols_text "libHalvex.so.${PROJECT_VERSION_MAJOR} ${halvex_library_package} #MINVER#\n")
string(APPEND symbols_text "* Build-Depends-Package: libhalvex-dev\n")
foreach(symbol IN ITEMS ${HALVEX_EXPORTS_VERSION_NODE} ${halvex_symbols})
  string(APPEND symbols_text " ${symbol}@${HALVEX_EXPORTS_VERSION_NODE} ${halvex_node_version}\n")
endforeach()
file(CONFIGURE OUTPUT ${halvex_debian_build_dir}/symbols CONTENT "${symbols_text}")
file(CONFIGURE OUTPUT ${halvex_debian_build_dir}/shlibs CONTENT
     "libHalvex ${PROJECT_VERSION_MAJOR} ${halvex_library_package} (>= ${halvex_node_version})\n")
configure_file(${halvex_debian_dir}/library.triggers ${halvex_debian_build_dir}/triggers COPYONLY)
set(CPACK_POST_BUILD_SCRIPTS ${halvex_debian_dir}/finish_packages.cmake)
set(CPACK_HALVEX_LIBRARY_PACKAGE ${halvex_library_package})
set(CPACK_HALVEX_MULTI_ARCH_SAME_PACKAGES ${halvex_library_package} libhalvex-dev)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
    ${halvex_debian_build_dir}/shlibs ${halvex_debian_build_dir}/symbols
    ${halvex_debian_build_dir}/triggers)

# The changelog, gzip -9n as Debian's are (no name, no time stamp).
include(${halvex_debian_dir}/changelog.cmake)
halvex_debian_changelog(${halvex_debian_build_dir}/changelog ${CPACK_DEBIAN_PACKAGE_SOURCE}
                        "${HALVEX_PACKAGE_MAINTAINER}" ${PROJECT_VERSION})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${HALVEX_CHANGELOG_MD})
find_program(HALVEX_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${halvex_debian_build_dir}/changelog.gz
                   COMMAND ${HALVEX_GZIP} -9nkf ${halvex_debian_build_dir}/changelog
                   DEPENDS ${halvex_debian_build_dir}/changelog
                   COMMENT "Compressing the packages' changelog")
add_custom_target(halvex_debian_changelog ALL DEPENDS ${halvex_debian_build_dir}/changelog.gz)

set(halvex_packages ${halvex_library_package} libhalvex-dev python3-halvex halvex-tools)
if(TARGET halvex_mex_installed)
  list(APPEND halvex_packages octave-halvex)
endif()
foreach(component package IN ZIP_LISTS CPACK_COMPONENTS_ALL halvex_packages)
  install(FILES ${halvex_debian_dir}/copyright ${halvex_debian_build_dir}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
  # A package's lintian overrides, if it needs any, are named by its
  # component (runtime.lintian-overrides for libhalvex1), so that the file
  # keeps its name when the major version changes.
  set(overrides ${halvex_debian_dir}/${component}.lintian-overrides)
  if(EXISTS ${overrides})
    install(FILES ${overrides} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
            RENAME ${package} COMPONENT ${component})
  endif()
endforeach()
include(CPack)
