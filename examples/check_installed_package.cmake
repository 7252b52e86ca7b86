# Installs the build tree into a scratch prefix, checks what landed there, then
# builds and runs the two consumers against it: the CMake package
# (find_package(Halvex)) and pkg-config. Neither may need anything but what
# was installed; the OpenVR headers in particular stay out of the picture.
cmake_minimum_required(VERSION 3.20)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${ARGN}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

# The version comes from the installed header's macros, so this also checks
# that header and package carry the same version.
function(expect_connected_line what)
  string(REPLACE "." "[.]" version_pattern "${VERSION}")
  if(NOT run_output MATCHES "^Halvex ${version_pattern} connected: (yes|no)\n$")
    message(FATAL_ERROR "${what} printed unexpected output (expected Halvex ${VERSION}):\n"
                        "${run_output}")
  endif()
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})

run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

set(libdir ${prefix}/${LIBDIR})
string(REGEX MATCH "^[0-9]+" major "${VERSION}")
foreach(file IN ITEMS ${libdir}/libHalvex.so.${VERSION} ${INCLUDEDIR}/halvex.h
                      ${LIBDIR}/cmake/Halvex/HalvexConfig.cmake
                      ${LIBDIR}/cmake/Halvex/HalvexConfigVersion.cmake
                      ${LIBDIR}/cmake/Halvex/HalvexTargets.cmake ${LIBDIR}/pkgconfig/halvex.pc)
  get_filename_component(file ${file} ABSOLUTE BASE_DIR ${prefix})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
# The soname link a loader looks for and the name link a linker looks for.
foreach(link IN ITEMS libHalvex.so.${major} libHalvex.so)
  if(NOT IS_SYMLINK ${libdir}/${link})
    message(FATAL_ERROR "not installed as a link: ${libdir}/${link}")
  endif()
endforeach()

# --- The installed tools, run from another directory with no environment ----
# Nothing installed may name the build or source tree: an installed tree finds
# its parts relative to itself.
execute_process(COMMAND grep -rlF -e ${BUILD_DIR} -e ${SOURCE_DIR} ${prefix}
                RESULT_VARIABLE grep_result OUTPUT_VARIABLE naming_the_tree)
if(NOT grep_result EQUAL 1)
  message(FATAL_ERROR "installed files name the build or source tree:\n${naming_the_tree}")
endif()
foreach(file IN ITEMS bin/halvex-monitor ${LIBDIR}/halvex/simulated-runtime/bin/linux64/vrclient.so
                      ${DATADIR}/halvex/scenes/minimal.json ${DATADIR}/halvex/examples/c/halvex_host.c)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${prefix}/${file}")
  endif()
endforeach()

set(elsewhere ${WORK_DIR}/elsewhere)
file(MAKE_DIRECTORY ${elsewhere})
function(run_elsewhere what)
  execute_process(COMMAND env -i ${ARGN} WORKING_DIRECTORY ${elsewhere}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${ARGN}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

run_elsewhere("the installed monitor" ${prefix}/bin/halvex-monitor --frames 3)
string(REPLACE "." "[.]" libdir_pattern "${libdir}")
if(NOT run_output MATCHES "^connect library=${libdir_pattern}/libHalvex[.]so[.]${major} runtime=simulated [^\n]* connected=yes\n"
   OR NOT run_output MATCHES "\nframe 3 [^\n]*connected=yes")
  message(FATAL_ERROR "the installed monitor did not use the installed library and runtime "
                      "for three frames:\n${run_output}")
endif()

# What consumers read must not hand them OpenVR: it is the library's private
# dependency. Comments and the description may name it; settings may not.
file(GLOB package_files ${libdir}/cmake/Halvex/*.cmake ${libdir}/pkgconfig/halvex.pc)
foreach(file IN LISTS package_files)
  file(STRINGS ${file} settings REGEX "^[ \t]*[^# \t]")
  list(FILTER settings EXCLUDE REGEX "^Description:")
  string(TOLOWER "${settings}" settings)
  if(settings MATCHES "openvr")
    message(FATAL_ERROR "${file} hands OpenVR to consumers; it must stay private to the library")
  endif()
endforeach()

# --- find_package(Halvex) ----------------------------------------------------
set(cmake_consumer ${WORK_DIR}/consumer-cmake)
run("configuring the CMake consumer"
    ${CMAKE_COMMAND} -S ${EXAMPLES_DIR}/consumer-cmake -B ${cmake_consumer} -G ${GENERATOR}
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Wpedantic -Werror"
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)
file(STRINGS ${cmake_consumer}/CMakeCache.txt found_at REGEX "^Halvex_DIR:")
if(NOT found_at STREQUAL "Halvex_DIR:PATH=${libdir}/cmake/Halvex")
  message(FATAL_ERROR "find_package(Halvex) found another Halvex: ${found_at}")
endif()
run("building the CMake consumer" ${CMAKE_COMMAND} --build ${cmake_consumer})
run("running the CMake consumer" ${cmake_consumer}/halvex_consumer)
expect_connected_line("the CMake consumer")

# --- pkg-config --------------------------------------------------------------
set(ENV{PKG_CONFIG_PATH} ${libdir}/pkgconfig)
run("pkg-config --modversion halvex" pkg-config --modversion halvex)
string(STRIP "${run_output}" pc_version)
if(NOT pc_version STREQUAL VERSION)
  message(FATAL_ERROR "halvex.pc says version ${pc_version}, the build is ${VERSION}")
endif()
run("pkg-config --cflags --libs halvex" pkg-config --cflags --libs halvex)
separate_arguments(pc_flags UNIX_COMMAND "${run_output}")
run("pkg-config --variable=libdir halvex" pkg-config --variable=libdir halvex)
string(STRIP "${run_output}" pc_libdir)
set(pc_consumer ${WORK_DIR}/consumer-pkgconfig)
run("building the pkg-config consumer"
    ${C_COMPILER} -std=c99 -Wall -Wextra -Wpedantic -Werror
    ${EXAMPLES_DIR}/consumer-pkgconfig/consumer.c ${pc_flags} -Wl,-rpath,${pc_libdir}
    -o ${pc_consumer})
run("running the pkg-config consumer" ${pc_consumer})
expect_connected_line("the pkg-config consumer")
