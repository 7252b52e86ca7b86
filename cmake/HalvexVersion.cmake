# HALVEX_VERSION ("MAJOR.MINOR.PATCH") from the three macros of halvex.h, the
# one place the version is written.
set(halvex_header ${CMAKE_CURRENT_LIST_DIR}/../Halvex/include/halvex.h)
file(STRINGS ${halvex_header} halvex_version_lines
     REGEX "^#define HALVEX_VERSION_(MAJOR|MINOR|PATCH) +[0-9]+ *$")
set(HALVEX_VERSION "")
foreach(part IN ITEMS MAJOR MINOR PATCH)
  string(REGEX MATCH "HALVEX_VERSION_${part} +([0-9]+)" found "${halvex_version_lines}")
  if(found STREQUAL "")
    message(FATAL_ERROR "${halvex_header}: no '#define HALVEX_VERSION_${part} <number>' line")
  endif()
  list(APPEND HALVEX_VERSION ${CMAKE_MATCH_1})
endforeach()
list(JOIN HALVEX_VERSION "." HALVEX_VERSION)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${halvex_header})
