# What the checks of an installed tree share: running commands, the monitor
# from another directory with no environment, the CMake consumer.

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${ARGN}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

# In `directory`, with an empty environment.
function(run_in directory what)
  execute_process(COMMAND env -i ${ARGN} WORKING_DIRECTORY ${directory}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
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

# PREFIX/bin/halvex-monitor, run from ${elsewhere} with no environment, uses
# the library in `libdir` and the simulated runtime installed with it.
function(expect_monitor_runs_alone prefix libdir)
  run_in(${elsewhere} "the installed monitor" ${prefix}/bin/halvex-monitor --frames 3)
  string(REGEX MATCH "^[0-9]+" major "${VERSION}")
  string(REPLACE "." "[.]" libdir_pattern "${libdir}")
  if(NOT run_output MATCHES "^connect library=${libdir_pattern}/libHalvex[.]so[.]${major} runtime=simulated [^\n]* connected=yes( [^\n]*)?\n"
     OR NOT run_output MATCHES "\nframe 3 [^\n]*connected=yes")
    message(FATAL_ERROR "the installed monitor did not use the installed library and runtime "
                        "for three frames:\n${run_output}")
  endif()
endfunction()

# examples/consumer-cmake built with warnings as errors against the package in
# PREFIX (and no other), then run.
function(expect_cmake_consumer_builds prefix libdir build)
  run("configuring the CMake consumer"
      ${CMAKE_COMMAND} -S ${EXAMPLES_DIR}/consumer-cmake -B ${build} -G ${GENERATOR}
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
      "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Wpedantic -Werror"
      -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
      -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)
  file(STRINGS ${build}/CMakeCache.txt found_at REGEX "^Halvex_DIR:")
  if(NOT found_at STREQUAL "Halvex_DIR:PATH=${libdir}/cmake/Halvex")
    message(FATAL_ERROR "find_package(Halvex) found another Halvex: ${found_at}")
  endif()
  run("building the CMake consumer" ${CMAKE_COMMAND} --build ${build})
  run("running the CMake consumer" ${build}/halvex_consumer)
  expect_connected_line("the CMake consumer")
endfunction()
