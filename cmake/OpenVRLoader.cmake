# The system's OpenVR loader, libopenvr_api. Only the library itself is
# linked: its header describes a later interface, and the project declares the
# 1.0.x interface it speaks itself.
#
# On Windows an import library named by HALVEX_OPENVR_API_LIBRARY is used (the
# official SDK's lib/win64/openvr_api.lib); without one, a GNU toolchain makes
# it from the loader's export list with dlltool.
if(WIN32)
  set(HALVEX_OPENVR_API_LIBRARY "" CACHE FILEPATH
      "Import library of openvr_api.dll (empty: made from cmake/openvr_api.def with dlltool)")
  if(NOT HALVEX_OPENVR_API_LIBRARY)
    if(NOT CMAKE_DLLTOOL)
      find_program(CMAKE_DLLTOOL NAMES dlltool)
    endif()
    if(NOT CMAKE_DLLTOOL)
      message(FATAL_ERROR "No import library for openvr_api.dll: set HALVEX_OPENVR_API_LIBRARY "
                          "to the SDK's lib/win64/openvr_api.lib, or use a toolchain with dlltool")
    endif()
    set(openvr_api_def ${CMAKE_CURRENT_LIST_DIR}/openvr_api.def)
    set(openvr_api_import ${PROJECT_BINARY_DIR}/openvr-loader/libopenvr_api.dll.a)
    add_custom_command(OUTPUT ${openvr_api_import}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/openvr-loader
      COMMAND ${CMAKE_DLLTOOL} --input-def ${openvr_api_def} --dllname openvr_api.dll
              --output-lib ${openvr_api_import}
      DEPENDS ${openvr_api_def}
      COMMENT "Import library for openvr_api.dll"
      VERBATIM)
    add_custom_target(openvr_api_import_library DEPENDS ${openvr_api_import})
  endif()
  add_library(OpenVR::openvr_api UNKNOWN IMPORTED)
  if(HALVEX_OPENVR_API_LIBRARY)
    set_target_properties(OpenVR::openvr_api PROPERTIES
                          IMPORTED_LOCATION "${HALVEX_OPENVR_API_LIBRARY}")
  else()
    set_target_properties(OpenVR::openvr_api PROPERTIES IMPORTED_LOCATION "${openvr_api_import}")
    add_dependencies(OpenVR::openvr_api openvr_api_import_library)
  endif()
  return()
endif()

find_library(HALVEX_OPENVR_API_LIBRARY NAMES openvr_api
             DOC "The OpenVR loader library (libopenvr_api)")
if(NOT HALVEX_OPENVR_API_LIBRARY)
  message(FATAL_ERROR "OpenVR loader (libopenvr_api) not found: install libopenvr-dev "
                      "(scripts/install-deps), or set HALVEX_OPENVR_API_LIBRARY")
endif()
add_library(OpenVR::openvr_api UNKNOWN IMPORTED)
set_target_properties(OpenVR::openvr_api PROPERTIES IMPORTED_LOCATION "${HALVEX_OPENVR_API_LIBRARY}")
