# libsimvr exports exactly the functions its headers mark SIMVR_API, all in
# namespace simvr: the scene library and everything else linked in stay
# hidden. Run with -DLIBRARY=<libsimvr> -DHEADERS=<header;...> and either
# -DNM=<nm> (a shared object) or -DOBJDUMP=<objdump> -DCXXFILT=<c++filt> (a DLL).
set(declared "")
foreach(header ${HEADERS})
  file(READ ${header} text)
  string(REGEX MATCHALL "SIMVR_API [^(;]* \\**&?([A-Za-z0-9_]+)\\(" marked "${text}")
  foreach(declaration ${marked})
    string(REGEX REPLACE ".*[ *&]([A-Za-z0-9_]+)\\($" "\\1" name "${declaration}")
    list(APPEND declared ${name})
  endforeach()
endforeach()
list(SORT declared)

# The library's exported functions, demangled, as lines " T <name>(...)".
if(OBJDUMP)
  # A DLL: the names of its export table.
  include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/DllTables.cmake)
  dll_private_headers(table ${OBJDUMP} ${LIBRARY})
  dll_export_names(names "${table}" ${LIBRARY})
  execute_process(COMMAND ${CXXFILT} ${names} OUTPUT_VARIABLE demangled RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${CXXFILT} could not demangle the export table")
  endif()
  string(STRIP "${demangled}" demangled)
  string(REPLACE "\n" "\n T " table " T ${demangled}")
else()
  execute_process(COMMAND ${NM} -D --defined-only -C ${LIBRARY}
                  OUTPUT_VARIABLE table RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${LIBRARY}")
  endif()
endif()
# Square brackets would group list items; the check needs none of them.
string(REGEX REPLACE "[][]" "" table "${table}")
string(REPLACE "\n" ";" lines "${table}")
set(exported "")
set(unexpected "")
foreach(line ${lines})
  if(line MATCHES " T simvr::([A-Za-z0-9_]+)\\(")
    list(APPEND exported ${CMAKE_MATCH_1})
  elseif(line MATCHES " T (.+)$")
    list(APPEND unexpected "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(SORT exported)

list(LENGTH declared count)
if(count EQUAL 0)
  message(FATAL_ERROR "no SIMVR_API declarations found in ${HEADERS}")
endif()
if(NOT exported STREQUAL declared OR unexpected)
  message(FATAL_ERROR "libsimvr exports differ from the SIMVR_API declarations\n"
                      "  declared: ${declared}\n  exported: ${exported}\n"
                      "  exported beside them: ${unexpected}")
endif()
message(STATUS "libsimvr exports the ${count} SIMVR_API functions and nothing else")
