# Reads the list of exports, include/halvex_exports.h, for the build and for
# the checks run with cmake -P.
set(HALVEX_EXPORTS_HEADER ${CMAKE_CURRENT_LIST_DIR}/include/halvex_exports.h)
# The ELF symbol version of the listed exports. The linker's version script
# puts them all in this node (which adds its own absolute symbol of that
# name); exports added in a later minor version would go into a node of
# their own (HALVEX_1.1) that inherits this one.
set(HALVEX_EXPORTS_VERSION_NODE HALVEX_1.0)

# halvex_read_exports(<variable>): the exports' names in the list's order, from
# its rows, one a line: "  X(return type, name, (parameters))". The compiler
# checks each row against halvex.h (src/export_list_check.cpp), and
# tests/check_export_declarations.py that halvex.h declares no other name, so
# a row this misses fails there.
function(halvex_read_exports variable)
  file(READ ${HALVEX_EXPORTS_HEADER} list)
  string(REGEX MATCHALL "\n  X\\([^,()\n]+, [A-Za-z0-9_]+," rows "${list}")
  list(TRANSFORM rows REPLACE "^\n  X\\([^,]+, ([A-Za-z0-9_]+),$" "\\1")
  if(NOT rows)
    message(FATAL_ERROR "${HALVEX_EXPORTS_HEADER}: no rows X(return type, name, (parameters))")
  endif()
  set(${variable} ${rows} PARENT_SCOPE)
endfunction()
