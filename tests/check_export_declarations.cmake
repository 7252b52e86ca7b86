# Everything that names the exports by hand agrees with the list of exports
# (Halvex/include/halvex_exports.h): the declarations in halvex.h name the
# listed functions (the library's build checks their types); the ctypes
# binding's table and the C# example's P/Invoke declarations name them and
# declare each with the list's return and parameter types.
#   cmake -P check_export_declarations.cmake
# Fails naming, for each file, the exports it lacks, the names it has that the
# list lacks, and every export it declares with other types.
cmake_minimum_required(VERSION 3.20)
set(root ${CMAKE_CURRENT_LIST_DIR}/..)
include(${root}/Halvex/halvex_exports.cmake)
halvex_read_exports(listed listed_types)

# declarations_in(<prefix> <file> <regex> <name> <return> <parameters> [<start> <end>]):
# every declaration the regex finds in the file, or in its part from <start>
# to the next <end>, as <prefix>_names and <prefix>_types. The last three
# arguments are the regex's group numbers of the name, the return type and
# the parameters (0: none); a type is "<return>(<parameter types>)", each
# parameter's type without its name.
function(declarations_in prefix file declaration name_group return_group parameters_group)
  file(READ ${root}/${file} text)
  if(ARGC GREATER 6)
    string(FIND "${text}" "${ARGV6}" start)
    if(start EQUAL -1)
      message(FATAL_ERROR "${file}: no '${ARGV6}', where its table of exports should begin")
    endif()
    string(SUBSTRING "${text}" ${start} -1 text)
    string(FIND "${text}" "${ARGV7}" end)
    string(SUBSTRING "${text}" 0 ${end} text)
  endif()
  string(REGEX MATCHALL "${declaration}" declarations "${text}")
  set(names)
  set(types)
  foreach(match IN LISTS declarations)
    string(REGEX MATCH "${declaration}" match "${match}")
    list(APPEND names ${CMAKE_MATCH_${name_group}})
    set(return_type "")
    set(parameters "")
    if(return_group)
      set(return_type "${CMAKE_MATCH_${return_group}}")
    endif()
    if(parameters_group)
      set(parameters "${CMAKE_MATCH_${parameters_group}}")
    endif()
    halvex_parameter_types(parameter_types "${parameters}")
    list(APPEND types "${return_type}(${parameter_types})")
  endforeach()
  set(${prefix}_names ${names} PARENT_SCOPE)
  set(${prefix}_types "${types}" PARENT_SCOPE)
endfunction()

# in_language(<variable> <type> <C type>=<its name>...): a type of the list,
# "<return>(<parameters>)", in another language's names for the C types; a C
# type without one is left as "<C type>?".
function(in_language variable type)
  string(REGEX MATCHALL "[^(),]+" parts "${type}")
  set(translated)
  foreach(part IN LISTS parts)
    set(found "${part}?")
    foreach(pair IN LISTS ARGN)
      string(REPLACE "=" ";" pair "${pair}")
      list(GET pair 0 c_type)
      list(GET pair 1 name)
      if(part STREQUAL c_type)
        set(found "${name}")
      endif()
    endforeach()
    list(APPEND translated "${found}")
  endforeach()
  list(POP_FRONT translated return_type)
  list(JOIN translated "," parameters)
  set(${variable} "${return_type}(${parameters})" PARENT_SCOPE)
endfunction()

declarations_in(header Halvex/include/halvex.h
                "\nHALVEX_API [^(;]*[ *]([A-Za-z_][A-Za-z0-9_]*)\\(" 1 0 0)
# "Name": (restype, (argtypes,)),
declarations_in(python bindings/python/halvex/_binding.py
  "\n +\"([A-Za-z_][A-Za-z0-9_]*)\": \\(([A-Za-z_][A-Za-z0-9_]*|POINTER\\([A-Za-z_0-9]*\\)), \\(([^)]*)\\)\\),"
  1 2 3 "EXPORTS:" "\n})")
# public static extern <type> Name(<type> <name>, ...);
declarations_in(csharp examples/csharp/Halvex.cs
  "public static extern ([A-Za-z_][A-Za-z0-9_]*) ([A-Za-z_][A-Za-z0-9_]*)\\(([^)]*)\\)" 2 1 3)

# The C types of the list, named in each language.
set(python_map int32_t=c_int32 uint32_t=c_uint32 double=c_double bool=c_bool
               double*=POINTER\(c_double\))
set(csharp_map int32_t=int uint32_t=uint double=double bool=bool double*=IntPtr)

set(differences "")
foreach(source IN ITEMS "header:Halvex/include/halvex.h"
                        "python:bindings/python/halvex/_binding.py"
                        "csharp:examples/csharp/Halvex.cs")
  string(REPLACE ":" ";" source "${source}")
  list(GET source 0 language)
  list(GET source 1 file)
  halvex_export_differences(text ${file} ${${language}_names})
  string(APPEND differences "${text}")
  if(language STREQUAL "header")
    continue()
  endif()
  foreach(name type IN ZIP_LISTS listed listed_types)
    list(FIND ${language}_names ${name} index)
    if(index EQUAL -1)
      continue()
    endif()
    list(GET ${language}_types ${index} declared)
    in_language(expected "${type}" ${${language}_map})
    if(expected MATCHES "\\?")
      string(APPEND differences "\n  ${file}: the list's ${name} is ${type}, and this check "
                                "knows no ${language} name for the types marked ? in ${expected} "
                                "(${language}_map in tests/check_export_declarations.cmake)")
    elseif(NOT declared STREQUAL expected)
      string(APPEND differences "\n  ${file} declares ${name} as ${declared}, the list as "
                                "${type}, which is ${expected}")
    endif()
  endforeach()
endforeach()
if(differences)
  message(FATAL_ERROR "the exports declared by hand differ from Halvex/include/halvex_exports.h:"
                      "${differences}")
endif()
message(STATUS "halvex.h, the Python binding and the C# example declare the listed exports")
