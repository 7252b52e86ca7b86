# Reading a DLL's export and import tables from `objdump -p`, for the scripts
# that check what Halvex.dll and libsimvr.dll export.

# The output of `<objdump> -p <dll>` in <out>; stops the script when objdump
# fails.
function(dll_private_headers out objdump dll)
  execute_process(COMMAND ${objdump} -p ${dll} OUTPUT_VARIABLE table RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${objdump} could not read ${dll}")
  endif()
  set(${out} "${table}" PARENT_SCOPE)
endfunction()

# The names of the export table in <out>: the lines after
# "[Ordinal/Name Pointer] Table" up to the next empty line, each
# "<tab>[ <ordinal>] <name>".
function(dll_export_names out table dll)
  set(heading "[Ordinal/Name Pointer] Table\n")
  string(FIND "${table}" "${heading}" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "${dll} has no export table")
  endif()
  string(LENGTH "${heading}" heading_length)
  math(EXPR start "${start} + ${heading_length}")
  string(SUBSTRING "${table}" ${start} -1 rows)
  string(FIND "${rows}" "\n\n" end)
  string(SUBSTRING "${rows}" 0 ${end} rows)
  # Brackets and semicolons would change how CMake splits the list.
  string(REGEX REPLACE "[][;]" " " rows "${rows}")
  string(REGEX MATCHALL "[^\n]+" rows "${rows}")
  set(names "")
  foreach(row IN LISTS rows)
    string(REGEX REPLACE "^.*[ \t]" "" name "${row}")
    list(APPEND names ${name})
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# The DLLs the table imports from, as written there, in <out>.
function(dll_import_names out table)
  string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${table}")
  set(names "")
  foreach(import IN LISTS imports)
    string(REGEX REPLACE "^DLL Name: *" "" dll "${import}")
    list(APPEND names ${dll})
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()
