# The system's OpenVR loader, libopenvr_api. Only the library itself is
# linked: its header describes a later interface, and the project declares the
# 1.0.x interface it speaks itself.
find_library(HALVEX_OPENVR_API_LIBRARY NAMES openvr_api
             DOC "The OpenVR loader library (libopenvr_api)")
if(NOT HALVEX_OPENVR_API_LIBRARY)
  message(FATAL_ERROR "OpenVR loader (libopenvr_api) not found: install libopenvr-dev "
                      "(scripts/install-deps), or set HALVEX_OPENVR_API_LIBRARY")
endif()
add_library(OpenVR::openvr_api UNKNOWN IMPORTED)
set_target_properties(OpenVR::openvr_api PROPERTIES IMPORTED_LOCATION "${HALVEX_OPENVR_API_LIBRARY}")
