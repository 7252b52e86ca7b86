# Configures and builds consumer-subdirectory, a project that adds Halvex's
# source tree with add_subdirectory, and checks that it gets the library alone:
# no target of the tests, tools, simulated runtime, examples or benchmarks, no
# tests; then that the program runs, and that the library's install rules put
# in place the library, its header and its packages and nothing else, usable
# by the CMake package consumer.
cmake_minimum_required(VERSION 3.21)
include(${CMAKE_CURRENT_LIST_DIR}/package_checks.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
set(build ${WORK_DIR}/build)
set(prefix ${WORK_DIR}/prefix)
# Asks CMake for its model of the configured project (the file API).
file(WRITE ${build}/.cmake/api/v1/query/codemodel-v2 "")

run("configuring the subdirectory consumer"
    ${CMAKE_COMMAND} -S ${EXAMPLES_DIR}/consumer-subdirectory -B ${build} -G ${GENERATOR}
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Wpedantic -Werror" -DHALVEX_SOURCE_DIR=${SOURCE_DIR}
    -DCMAKE_INSTALL_LIBDIR=${LIBDIR} -DCMAKE_INSTALL_INCLUDEDIR=${INCLUDEDIR})

# Every target that builds something, from the file API's reply.
file(GLOB index ${build}/.cmake/api/v1/reply/index-*.json)
file(READ ${index} index)
string(JSON codemodel_file GET "${index}" reply codemodel-v2 jsonFile)
file(READ ${build}/.cmake/api/v1/reply/${codemodel_file} codemodel)
string(JSON target_count LENGTH "${codemodel}" configurations 0 targets)
set(built_targets "")
math(EXPR last "${target_count} - 1")
foreach(i RANGE ${last})
  string(JSON target_file GET "${codemodel}" configurations 0 targets ${i} jsonFile)
  file(READ ${build}/.cmake/api/v1/reply/${target_file} target)
  string(JSON name GET "${target}" name)
  string(JSON type GET "${target}" type)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    list(APPEND built_targets ${name})
  endif()
endforeach()
list(SORT built_targets)
if(NOT built_targets STREQUAL "Halvex;halvex_consumer")
  message(FATAL_ERROR "add_subdirectory(Halvex) defines more than the library; the consumer's "
                      "targets are: ${built_targets}")
endif()
if(EXISTS ${build}/halvex/CTestTestfile.cmake)
  message(FATAL_ERROR "add_subdirectory(Halvex) turned testing on in ${build}/halvex")
endif()

run("building the subdirectory consumer" ${CMAKE_COMMAND} --build ${build} --parallel 4)
set(elsewhere ${WORK_DIR})
run_in(${elsewhere} "running the subdirectory consumer" ${build}/halvex_consumer)
expect_connected_line("the subdirectory consumer")

# The library's install rules, and only they.
run("cmake --install" ${CMAKE_COMMAND} --install ${build} --prefix ${prefix})
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${prefix} ${prefix}/*)
string(REPLACE "." "[.]" libdir_pattern "${LIBDIR}")
string(REPLACE "." "[.]" includedir_pattern "${INCLUDEDIR}")
set(library_files "^(${libdir_pattern}/(libHalvex[.]so[.0-9]*|cmake/Halvex/[^/]+|pkgconfig/halvex[.]pc)|${includedir_pattern}/[^/]+[.]h)$")
set(others "${installed}")
list(FILTER others EXCLUDE REGEX "${library_files}")
if(others OR NOT "${LIBDIR}/libHalvex.so.${VERSION}" IN_LIST installed
   OR NOT "${INCLUDEDIR}/halvex.h" IN_LIST installed)
  message(FATAL_ERROR "add_subdirectory(Halvex) installs other than the library, its headers and "
                      "its packages:\n${installed}")
endif()
expect_cmake_consumer_builds(${prefix} ${prefix}/${LIBDIR} ${WORK_DIR}/consumer-cmake)
