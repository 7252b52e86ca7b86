# The library exports exactly the functions of the list of exports
# (Halvex/include/halvex_exports.h), nothing more, nothing less; on Linux
# every one in the symbol version HALVEX_EXPORTS_VERSION_NODE (HALVEX_1.0).
#   Linux:   cmake -DNM=<nm> -DLIBRARY=<libHalvex.so> -P check_exports.cmake
#   Windows: cmake -DOBJDUMP=<x86_64-w64-mingw32-objdump> -DLIBRARY=<Halvex.dll> -P check_exports.cmake
# A Halvex.dll may besides import only the OpenVR loader and system DLLs.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../Halvex/halvex_exports.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/DllTables.cmake)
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
  # Each listed function in the version node, as "T Name@@HALVEX_1.0" (its
  # default version), beside the node's own absolute symbol "A HALVEX_1.0".
  string(REGEX MATCHALL "[^\n]+" lines "${table}")
  set(node_symbols 0)
  foreach(line IN LISTS lines)
    if(line MATCHES " A ${HALVEX_EXPORTS_VERSION_NODE}$")
      math(EXPR node_symbols "${node_symbols} + 1")
      continue()
    endif()
    string(REGEX REPLACE "^.* " "" symbol "${line}")
    if(NOT line MATCHES " T [^ ]+$" OR NOT symbol MATCHES "^(.+)@@${HALVEX_EXPORTS_VERSION_NODE}$")
      message(FATAL_ERROR "${LIBRARY} exports '${line}', not a function of version "
                          "${HALVEX_EXPORTS_VERSION_NODE}")
    endif()
    list(APPEND found ${CMAKE_MATCH_1})
  endforeach()
  if(NOT node_symbols EQUAL 1)
    message(FATAL_ERROR "${LIBRARY} has ${node_symbols} absolute symbols "
                        "${HALVEX_EXPORTS_VERSION_NODE}, not the one of its version node")
  endif()
else()
  dll_private_headers(table ${OBJDUMP} ${LIBRARY})
  dll_export_names(found "${table}" ${LIBRARY})
  dll_import_names(imports "${table}")
  foreach(dll IN LISTS imports)
    string(TOLOWER "${dll}" dll_lower)
    message(STATUS "import: ${dll}")
    if(NOT dll_lower MATCHES "^(openvr_api|kernel32|msvcrt)\\.dll$")
      message(FATAL_ERROR "${LIBRARY} needs ${dll}, a DLL beyond the OpenVR loader and the system")
    endif()
  endforeach()
endif()

set(lacks ${expected})
set(unlisted ${found})
if(found)
  list(REMOVE_ITEM lacks ${found})
  list(REMOVE_ITEM unlisted ${expected})
endif()
list(LENGTH expected count)
if(lacks OR unlisted)
  list(JOIN lacks ", " lacks)
  list(JOIN unlisted ", " unlisted)
  message(FATAL_ERROR "the exports differ from the ${count} of halvex_exports.h: ${LIBRARY} "
                      "lacks [${lacks}] and has [${unlisted}], which the list lacks")
endif()
if(NM)
  message(STATUS "${LIBRARY} exports exactly the ${count} listed functions, version "
                 "${HALVEX_EXPORTS_VERSION_NODE}")
else()
  message(STATUS "${LIBRARY} exports exactly the ${count} listed functions")
endif()
