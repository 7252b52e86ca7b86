# The library exports exactly the functions of the list of exports
# (Halvex/include/halvex_exports.h), nothing more, nothing less.
#   Linux:   cmake -DNM=<nm> -DLIBRARY=<libHalvex.so> -P check_exports.cmake
#   Windows: cmake -DOBJDUMP=<x86_64-w64-mingw32-objdump> -DLIBRARY=<Halvex.dll> -P check_exports.cmake
# A Halvex.dll may besides import only the OpenVR loader and system DLLs.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../Halvex/halvex_exports.cmake)
halvex_read_exports(expected)

if(NOT LIBRARY OR (NOT NM AND NOT OBJDUMP))
  message(FATAL_ERROR "usage: cmake -DLIBRARY=<library> (-DNM=<nm> | -DOBJDUMP=<objdump>) "
                      "-P check_exports.cmake")
endif()

set(found)
if(NM)
  execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE table
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${table}")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^.* " "" name "${line}")
    list(APPEND found ${name})
  endforeach()
else()
  execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE table RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} failed on ${LIBRARY}")
  endif()
  # The export names: the lines after "[Ordinal/Name Pointer] Table" up to
  # the next empty line, each "<tab>[ <ordinal>] <name>".
  set(heading "[Ordinal/Name Pointer] Table\n")
  string(FIND "${table}" "${heading}" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "${LIBRARY} has no export table")
  endif()
  string(LENGTH "${heading}" heading_length)
  math(EXPR start "${start} + ${heading_length}")
  string(SUBSTRING "${table}" ${start} -1 names_part)
  string(FIND "${names_part}" "\n\n" end)
  string(SUBSTRING "${names_part}" 0 ${end} names_part)
  # Brackets and semicolons would change how CMake splits the list.
  string(REGEX REPLACE "[][;]" " " names_part "${names_part}")
  string(REGEX MATCHALL "[^\n]+" entries "${names_part}")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "^.*[ \t]" "" name "${entry}")
    list(APPEND found ${name})
  endforeach()

  string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${table}")
  foreach(import IN LISTS imports)
    string(REGEX REPLACE "^DLL Name: *" "" dll "${import}")
    string(TOLOWER "${dll}" dll_lower)
    message(STATUS "import: ${dll}")
    if(NOT dll_lower MATCHES "^(openvr_api|kernel32|msvcrt)\\.dll$")
      message(FATAL_ERROR "${LIBRARY} needs ${dll}, a DLL beyond the OpenVR loader and the system")
    endif()
  endforeach()
endif()

halvex_export_differences(differences ${LIBRARY} ${found})
list(LENGTH expected count)
if(differences)
  message(FATAL_ERROR "the exports differ from the ${count} of halvex_exports.h:${differences}")
endif()
message(STATUS "${LIBRARY} exports exactly the ${count} listed functions")
