# Builds the Debian package with `cpack -G DEB`, checks its control fields,
# unpacks it with `dpkg-deb -x` into a scratch root, runs the unpacked monitor
# for a few frames against the unpacked simulated runtime, and builds the CMake
# consumer against the unpacked package.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/package_checks.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
run("cpack -G DEB" ${CPACK_COMMAND} -G DEB -B ${WORK_DIR} --config ${BUILD_DIR}/CPackConfig.cmake)
file(GLOB packages ${WORK_DIR}/*.deb)
list(LENGTH packages package_count)
if(NOT package_count EQUAL 1)
  message(FATAL_ERROR "cpack made ${package_count} packages in ${WORK_DIR}: ${packages}")
endif()

run("dpkg-deb -f" dpkg-deb -f ${packages} Package Version Depends)
if(NOT run_output MATCHES "^Package: halvex\nVersion: ([^\n]*)\nDepends: ([^\n]*)\n$")
  message(FATAL_ERROR "unexpected control fields:\n${run_output}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "the package says version ${CMAKE_MATCH_1}, the build is ${VERSION}")
endif()
if(NOT CMAKE_MATCH_2 MATCHES "(^|, )libopenvr-api1( |,|$)")
  message(FATAL_ERROR "the package does not depend on libopenvr-api1: ${CMAKE_MATCH_2}")
endif()

set(root ${WORK_DIR}/root)
run("dpkg-deb -x" dpkg-deb -x ${packages} ${root})
set(prefix ${root}/usr)
set(elsewhere ${WORK_DIR}/elsewhere)
file(MAKE_DIRECTORY ${elsewhere})
expect_monitor_runs_alone(${prefix} ${prefix}/${LIBDIR})
expect_cmake_consumer_builds(${prefix} ${prefix}/${LIBDIR} ${WORK_DIR}/consumer-cmake)
