# How every test directory builds and registers its test programs, in one
# place. On Linux a program runs where it is built. In a Windows cross-build
# every test program sits beside the loader stand-in (tests/loader-standin) and
# runs under Wine; its GoogleTest cases are listed when ctest starts, so that
# building needs no Wine, and none are registered without Wine
# (WineTestRunner.cmake says so).
include_guard(GLOBAL)

# At the top of a test directory: Wine's runner on Windows (after the loader
# stand-in is declared), GoogleTest on Linux, and gtest_discover_tests.
macro(halvex_test_directory)
  if(WIN32)
    include(${PROJECT_SOURCE_DIR}/cmake/WineTestRunner.cmake)
  else()
    find_package(GTest REQUIRED)
  endif()
  include(GoogleTest)
endmacro()

# A test program that add_test runs: on Windows beside the loader stand-in,
# run under Wine.
function(halvex_test_program target)
  if(WIN32)
    get_target_property(test_program_dir openvr_api_standin RUNTIME_OUTPUT_DIRECTORY)
    set_target_properties(${target} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${test_program_dir}
      CROSSCOMPILING_EMULATOR "${HALVEX_WINE_RUNNER}")
    add_dependencies(${target} openvr_api_standin)
  endif()
endfunction()

# A GoogleTest program, each of its cases a test of its own (one process per
# case). Further arguments go to gtest_discover_tests (PROPERTIES ...).
function(halvex_gtest_suite target)
  halvex_test_program(${target})
  if(NOT WIN32)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 ${ARGN})
  elseif(HALVEX_WINE_RUNNER)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST ${ARGN})
  endif()
endfunction()
