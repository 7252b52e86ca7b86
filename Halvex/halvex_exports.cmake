# Reads the list of exports, include/halvex_exports.h, for the build and for
# the checks run with cmake -P. Every line of the HALVEX_EXPORTS macro must be
# one row X(return type, name, (parameters)); anything else stops with the
# file and line.
set(HALVEX_EXPORTS_HEADER ${CMAKE_CURRENT_LIST_DIR}/include/halvex_exports.h)

# halvex_read_exports(<names variable>): the exports' names, in the list's order.
function(halvex_read_exports names_variable)
  # Split into lines by hand, so that line numbers stay true. What means
  # something in a CMake list (';', '[...]', a '\' escaping the next
  # character) is masked first.
  file(READ ${HALVEX_EXPORTS_HEADER} content)
  string(REPLACE "\\" "<backslash>" content "${content}")
  string(REPLACE ";" "<semicolon>" content "${content}")
  string(REPLACE "[" "<bracket>" content "${content}")
  string(REPLACE "]" "<bracket>" content "${content}")
  string(REPLACE "\r" "" content "${content}")
  string(REPLACE "\n" ";" lines "${content}")
  set(names)
  set(in_macro FALSE)
  set(line_number 0)
  foreach(line IN LISTS lines)
    math(EXPR line_number "${line_number} + 1")
    if(NOT in_macro)
      if(line MATCHES "^#define HALVEX_EXPORTS\\(X\\)[ \t]*<backslash>$")
        set(in_macro TRUE)
      endif()
      continue()
    endif()
    if(NOT line MATCHES "^[ \t]*X\\([^,()]+,[ \t]*([A-Za-z_][A-Za-z0-9_]*),[ \t]*\\([^()]*\\)\\)[ \t]*(<backslash>)?$")
      string(REPLACE "<backslash>" "\\" line "${line}")
      string(REPLACE "<semicolon>" ";" line "${line}")
      message(FATAL_ERROR "${HALVEX_EXPORTS_HEADER}:${line_number}: not a row "
                          "X(return type, name, (parameters)): ${line}")
    endif()
    set(name ${CMAKE_MATCH_1})
    set(continued "${CMAKE_MATCH_2}")
    list(FIND names ${name} earlier)
    if(NOT earlier EQUAL -1)
      message(FATAL_ERROR "${HALVEX_EXPORTS_HEADER}:${line_number}: ${name} is listed twice")
    endif()
    list(APPEND names ${name})
    if(continued STREQUAL "")
      set(in_macro FALSE)
      break()
    endif()
  endforeach()
  if(in_macro OR NOT names)
    message(FATAL_ERROR "${HALVEX_EXPORTS_HEADER}: no complete '#define HALVEX_EXPORTS(X)' list")
  endif()
  set(${names_variable} ${names} PARENT_SCOPE)
endfunction()
