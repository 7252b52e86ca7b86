# Installs the build tree into a scratch prefix, checks what landed there, then
# builds and runs the two consumers against it: the CMake package
# (find_package(Halvex)) and pkg-config. Neither may need anything but what
# was installed; the OpenVR headers in particular stay out of the picture.
cmake_minimum_required(VERSION 3.20)

include(${CMAKE_CURRENT_LIST_DIR}/package_checks.cmake)

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})

run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

set(libdir ${prefix}/${LIBDIR})
string(REGEX MATCH "^[0-9]+" major "${VERSION}")
foreach(file IN ITEMS ${libdir}/libHalvex.so.${VERSION} ${INCLUDEDIR}/halvex.h
                      ${INCLUDEDIR}/halvex_exports.h
                      ${LIBDIR}/cmake/Halvex/HalvexConfig.cmake
                      ${LIBDIR}/cmake/Halvex/HalvexConfigVersion.cmake
                      ${LIBDIR}/cmake/Halvex/HalvexTargets.cmake ${LIBDIR}/pkgconfig/halvex.pc)
  get_filename_component(file ${file} ABSOLUTE BASE_DIR ${prefix})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
# The Python wheel, when the build made one.
set(wheel halvex-${VERSION}-py3-none-any.whl)
if(EXISTS ${BUILD_DIR}/bindings/python/dist/${wheel}
   AND NOT EXISTS ${prefix}/${DATADIR}/halvex/python/${wheel})
  message(FATAL_ERROR "not installed: ${prefix}/${DATADIR}/halvex/python/${wheel}")
endif()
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
                      ${DATADIR}/halvex/scenes/minimal.json ${EXAMPLES_INSTALL_DIR}/c/halvex_host.c)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${prefix}/${file}")
  endif()
endforeach()

set(elsewhere ${WORK_DIR}/elsewhere)
file(MAKE_DIRECTORY ${elsewhere})
expect_monitor_runs_alone(${prefix} ${libdir})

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
expect_cmake_consumer_builds(${prefix} ${libdir} ${WORK_DIR}/consumer-cmake)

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

# --- Hosts pointed at the installed simulated runtime by --print-env alone -----
# A shell with an empty environment evaluates what the installed monitor
# prints, then runs the installed C example (built against the installed
# package) and a Python host with the installed Python package; neither gets
# anything else.
set(c_host ${WORK_DIR}/halvex_host)
run("building the installed C example"
    ${C_COMPILER} -std=c99 -Wall -Wextra -Wpedantic -Werror
    ${prefix}/${EXAMPLES_INSTALL_DIR}/c/halvex_host.c ${pc_flags} -Wl,-rpath,${pc_libdir}
    -o ${c_host})
set(prepare "eval \"$('${prefix}/bin/halvex-monitor' --print-env --scene '${prefix}/${DATADIR}/halvex/scenes/minimal.json')\"")
# The scratch directories --print-env leaves for the shell go into the work directory.
set(scratch_for_shell TMPDIR=${WORK_DIR}/tmp)
file(MAKE_DIRECTORY ${WORK_DIR}/tmp)
run_in(${elsewhere} "the C host under --print-env" ${scratch_for_shell} /bin/sh -c
       "${prepare} && exec '${c_host}'")
if(NOT run_output MATCHES "connected: yes\n.*right controller: 3\n.*trigger pressed at [(]0.25, 1, -0.5[)]")
  message(FATAL_ERROR "the C host under --print-env saw another runtime:\n${run_output}")
endif()
if(PYTHON)
  run_in(${elsewhere} "the Python host under --print-env" ${scratch_for_shell} /bin/sh -c
                "${prepare} && PYTHONPATH='${prefix}/${PYTHON_INSTALL_DIR}' exec '${PYTHON}' -c \"print(*(lambda vr: (vr.init(), vr.right_controller(), vr.file))(__import__('halvex').load()))\"")
  if(NOT run_output STREQUAL "0 3 ${libdir}/libHalvex.so.${major}\n")
    message(FATAL_ERROR "the Python host under --print-env saw another runtime or library:\n"
                        "${run_output}")
  endif()
endif()
