# Everything that names the exports by hand names the same ones as the list of
# exports (Halvex/include/halvex_exports.h): the declarations in halvex.h,
# the ctypes binding's table, the C# example's P/Invoke declarations.
#   cmake -P check_export_names.cmake
# Fails naming, for each file, the exports it lacks and the names it has that
# the list lacks.
cmake_minimum_required(VERSION 3.20)
set(root ${CMAKE_CURRENT_LIST_DIR}/..)
include(${root}/Halvex/halvex_exports.cmake)
halvex_read_exports(listed)

# names_in(<variable> <file> <regex of one declaration, name as group 1> [<start> <end>]):
# the names declared in the file, or in its part from the line holding
# <start> to the next line holding <end>.
function(names_in variable file declaration)
  file(READ ${root}/${file} text)
  if(ARGC GREATER 3)
    string(FIND "${text}" "${ARGV3}" start)
    if(start EQUAL -1)
      message(FATAL_ERROR "${file}: no '${ARGV3}', where its table of exports should begin")
    endif()
    string(SUBSTRING "${text}" ${start} -1 text)
    string(FIND "${text}" "${ARGV4}" end)
    string(SUBSTRING "${text}" 0 ${end} text)
  endif()
  string(REGEX MATCHALL "${declaration}" declarations "${text}")
  set(names)
  foreach(match IN LISTS declarations)
    string(REGEX MATCH "${declaration}" match "${match}")
    list(APPEND names ${CMAKE_MATCH_1})
  endforeach()
  set(${variable} ${names} PARENT_SCOPE)
endfunction()

names_in(header Halvex/include/halvex.h "\nHALVEX_API [^(;]*[ *]([A-Za-z_][A-Za-z0-9_]*)\\(")
names_in(python bindings/python/halvex/_binding.py "\n +\"([A-Za-z_][A-Za-z0-9_]*)\": \\("
         "EXPORTS:" "\n})")
names_in(csharp examples/csharp/Halvex.cs
         "public static extern [A-Za-z_][A-Za-z0-9_]* ([A-Za-z_][A-Za-z0-9_]*)\\(")

set(differences "")
foreach(source IN ITEMS "header:Halvex/include/halvex.h"
                        "python:bindings/python/halvex/_binding.py"
                        "csharp:examples/csharp/Halvex.cs")
  string(REPLACE ":" ";" source "${source}")
  list(GET source 0 variable)
  list(GET source 1 file)
  set(lacks ${listed})
  set(unlisted ${${variable}})
  if(${variable})
    list(REMOVE_ITEM lacks ${${variable}})
  endif()
  list(REMOVE_ITEM unlisted ${listed})
  if(lacks)
    list(JOIN lacks ", " lacks)
    string(APPEND differences "\n  ${file} lacks ${lacks}")
  endif()
  if(unlisted)
    list(JOIN unlisted ", " unlisted)
    string(APPEND differences "\n  ${file} names ${unlisted}, which the list lacks")
  endif()
endforeach()
if(differences)
  message(FATAL_ERROR "the exports named by hand differ from Halvex/include/halvex_exports.h:"
                      "${differences}")
endif()
list(LENGTH listed count)
message(STATUS "halvex.h, the Python binding and the C# example name the ${count} listed exports")
