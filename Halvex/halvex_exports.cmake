# Reads the list of exports, include/halvex_exports.h, for the build and for
# the checks run with cmake -P. Every line of the HALVEX_EXPORTS macro must be
# one row X(return type, name, (parameters)); anything else stops with the
# file and line.
set(HALVEX_EXPORTS_HEADER ${CMAKE_CURRENT_LIST_DIR}/include/halvex_exports.h)
# The ELF symbol version of the listed exports. The linker's version script
# puts them all in this node (which adds its own absolute symbol of that
# name); exports added in a later minor version would go into a node of
# their own (HALVEX_1.1) that inherits this one.
set(HALVEX_EXPORTS_VERSION_NODE HALVEX_1.0)

# halvex_parameter_types(<variable> <parameters>): the types of a parameter
# list, each without its name and with no spaces around a '*', joined by
# commas; "int32_t n, double *values" gives "int32_t,double*", "void" nothing.
function(halvex_parameter_types variable parameters)
  string(REPLACE "," ";" parameters "${parameters}")
  set(types)
  foreach(parameter IN LISTS parameters)
    string(STRIP "${parameter}" parameter)
    string(REGEX REPLACE "^(.*[ *])[A-Za-z_][A-Za-z0-9_]*$" "\\1" parameter "${parameter}")
    string(REGEX REPLACE "[ \t]*\\*[ \t]*" "*" parameter "${parameter}")
    string(STRIP "${parameter}" parameter)
    if(NOT parameter STREQUAL "" AND NOT parameter STREQUAL "void")
      list(APPEND types "${parameter}")
    endif()
  endforeach()
  list(JOIN types "," types)
  set(${variable} "${types}" PARENT_SCOPE)
endfunction()

# halvex_read_exports(<names variable> [<types variable>]): the exports' names,
# in the list's order, and their types as "<return type>(<parameter types>)"
# with the parameter names left out and no spaces around a '*', e.g.
# "double*(int32_t)" or "bool()".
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
  set(types)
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
    if(NOT line MATCHES "^[ \t]*X\\(([^,()]+),[ \t]*([A-Za-z_][A-Za-z0-9_]*),[ \t]*\\(([^()]*)\\)\\)[ \t]*(<backslash>)?$")
      string(REPLACE "<backslash>" "\\" line "${line}")
      string(REPLACE "<semicolon>" ";" line "${line}")
      message(FATAL_ERROR "${HALVEX_EXPORTS_HEADER}:${line_number}: not a row "
                          "X(return type, name, (parameters)): ${line}")
    endif()
    set(return_type "${CMAKE_MATCH_1}")
    set(name ${CMAKE_MATCH_2})
    set(parameters "${CMAKE_MATCH_3}")
    set(continued "${CMAKE_MATCH_4}")
    list(FIND names ${name} earlier)
    if(NOT earlier EQUAL -1)
      message(FATAL_ERROR "${HALVEX_EXPORTS_HEADER}:${line_number}: ${name} is listed twice")
    endif()
    list(APPEND names ${name})
    halvex_parameter_types(parameter_types "${parameters}")
    string(REGEX REPLACE "[ \t]*\\*[ \t]*" "*" return_type "${return_type}")
    string(STRIP "${return_type}" return_type)
    set(type "${return_type}(${parameter_types})")
    list(APPEND types "${type}")
    if(continued STREQUAL "")
      set(in_macro FALSE)
      break()
    endif()
  endforeach()
  if(in_macro OR NOT names)
    message(FATAL_ERROR "${HALVEX_EXPORTS_HEADER}: no complete '#define HALVEX_EXPORTS(X)' list")
  endif()
  set(${names_variable} ${names} PARENT_SCOPE)
  if(ARGC GREATER 1)
    set(${ARGV1} "${types}" PARENT_SCOPE)
  endif()
endfunction()

# halvex_export_differences(<text variable> <what> <names...>): how the names
# that <what> has differ from the list, one line for the listed names it lacks
# and one for the names it has that the list lacks; empty when they agree.
function(halvex_export_differences text_variable what)
  halvex_read_exports(listed)
  set(lacks ${listed})
  set(unlisted ${ARGN})
  if(unlisted)
    list(REMOVE_ITEM lacks ${unlisted})
    list(REMOVE_ITEM unlisted ${listed})
  endif()
  set(text "")
  if(lacks)
    list(JOIN lacks ", " lacks)
    string(APPEND text "\n  ${what} lacks ${lacks}")
  endif()
  if(unlisted)
    list(JOIN unlisted ", " unlisted)
    string(APPEND text "\n  ${what} has ${unlisted}, which the list lacks")
  endif()
  set(${text_variable} "${text}" PARENT_SCOPE)
endfunction()
