# scripts/install-deps adds Debian's contrib component by copying the Debian
# archive entries of the machine's release from its apt sources. Over sources
# that mix Debian's entries (one-line and deb822, keys by path and inline) with
# other archives, other releases, look-alike hosts, disabled entries and
# deb-src, each release must get exactly its expected contrib stanzas: nothing
# from another archive or release, every entry with its own key.
#   cmake -DAWK=awk -DPROGRAM=scripts/lib/debian_contrib_sources.awk -P this file
set(here ${CMAKE_CURRENT_LIST_DIR})
foreach(codename IN ITEMS bookworm trixie bullseye)
  execute_process(COMMAND ${AWK} -v codename=${codename} -f ${PROGRAM} ${here}/sources.list
                          ${here}/debian.sources ${here}/mirrors.sources
                  RESULT_VARIABLE result OUTPUT_VARIABLE stanzas ERROR_VARIABLE errors)
  file(READ ${here}/expected-${codename}.sources expected)
  if(NOT result EQUAL 0 OR NOT stanzas STREQUAL expected)
    message(FATAL_ERROR "contrib sources for ${codename} (exit ${result}) ${errors}:\n${stanzas}\n"
                        "expected:\n${expected}")
  endif()
endforeach()
