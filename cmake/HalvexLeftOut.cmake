# halvex_left_out(<message>...): a test suite, or a part of the build, that
# cannot be made here, for want of a program or of the simulated runtime; the
# arguments are joined into one message. A warning; with
# HALVEX_REQUIRE_ALL_TESTS on (scripts/test and CI turn it on) an error,
# reported with every other one and failing the configure, so that a build
# never runs fewer suites than it should without anyone noticing.
function(halvex_left_out)
  string(CONCAT text ${ARGN})
  if(HALVEX_REQUIRE_ALL_TESTS)
    message(SEND_ERROR "${text}. HALVEX_REQUIRE_ALL_TESTS is on: install what is missing or "
                       "configure with -DHALVEX_REQUIRE_ALL_TESTS=OFF")
  else()
    message(WARNING "${text}")
  endif()
endfunction()
