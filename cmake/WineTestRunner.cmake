# Runs the Windows test programs of a cross-build under Wine (Debian's wine64),
# through a small script in the build directory: headless and quiet, in a Wine
# prefix of this build directory's own (made once, on first use), with the
# simulated runtime's bin directory on the program's PATH for libsimvr.dll.
# Included after the loader stand-in (tests/loader-standin) is declared.
# Sets HALVEX_WINE_RUNNER (empty without Wine: the tests are built, not run)
# and HALVEX_TEST_PATH_PREFIX, the drive under which Wine shows the build
# machine's / (Z:).
find_program(HALVEX_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH
             DOC "Wine, to run the Windows test programs")
set(HALVEX_TEST_PATH_PREFIX "Z:")
if(NOT HALVEX_WINE)
  halvex_left_out("Wine not found (wine64, from scripts/install-deps): the Windows tests are "
                  "built but not run")
  set(HALVEX_WINE_RUNNER "")
  return()
endif()
set(HALVEX_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine-prefix)
# And the test programs' directory, where the monitor of the build tree finds
# the loader stand-in.
get_target_property(test_program_dir openvr_api_standin RUNTIME_OUTPUT_DIRECTORY)
set(HALVEX_WINE_PATH "${HALVEX_TEST_PATH_PREFIX}${test_program_dir}")
if(TARGET simvr_vrclient)
  get_target_property(simvr_runtime_dir simvr_vrclient SIMVR_RUNTIME_DIR)
  set(HALVEX_WINE_PATH "${HALVEX_TEST_PATH_PREFIX}${simvr_runtime_dir}/bin;${HALVEX_WINE_PATH}")
endif()
set(HALVEX_WINE_RUNNER ${PROJECT_BINARY_DIR}/run-under-wine)
configure_file(${CMAKE_CURRENT_LIST_DIR}/run-under-wine.in ${HALVEX_WINE_RUNNER} @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
