# oscpack, the OSC encoder of the monitor's --osc, as the target
# Halvex::oscpack on either platform. On Linux it is Debian's liboscpack-dev.
# A Windows cross-build compiles its encoder (osc/OscTypes.cpp and
# osc/OscOutboundPacketStream.cpp; its sockets are not used) from Debian's
# oscpack source package, which scripts/install-deps unpacks into
# /usr/src/oscpack.
if(TARGET Halvex::oscpack)
  return()
endif()
if(WIN32 AND CMAKE_CROSSCOMPILING)
  set(HALVEX_OSCPACK_SOURCE_DIR /usr/src/oscpack CACHE PATH
      "oscpack sources (Debian's oscpack source package) to build for a cross-compiled monitor")
  set(oscpack_sources osc/OscTypes.cpp osc/OscOutboundPacketStream.cpp)
  foreach(file ${oscpack_sources} osc/OscOutboundPacketStream.h)
    if(NOT EXISTS ${HALVEX_OSCPACK_SOURCE_DIR}/${file})
      message(FATAL_ERROR "oscpack sources not found (no ${HALVEX_OSCPACK_SOURCE_DIR}/${file}): "
                          "run scripts/install-deps, which unpacks Debian's oscpack source "
                          "package there, or set HALVEX_OSCPACK_SOURCE_DIR")
    endif()
  endforeach()
  # Compiled from a copy in the build tree with one case added: oscpack takes
  # `long` for its 64-bit integers on every x86_64 compiler but MSVC, and
  # mingw-w64's `long` has 32 bits (LLP64), which would cut every time tag to
  # 32 bits. For 64-bit Windows they become `long long`.
  set(copy ${PROJECT_BINARY_DIR}/oscpack)
  file(COPY ${HALVEX_OSCPACK_SOURCE_DIR}/osc DESTINATION ${copy})
  file(READ ${HALVEX_OSCPACK_SOURCE_DIR}/osc/OscTypes.h types)
  set(lp64_types "#elif defined(__x86_64__) || defined(_M_X64)")
  string(FIND "${types}" "${lp64_types}" at)
  if(at LESS 0)
    message(FATAL_ERROR "${HALVEX_OSCPACK_SOURCE_DIR}/osc/OscTypes.h does not choose its 64-bit "
                        "types as oscpack 1.1.0 does: check that they have 64 bits with mingw-w64")
  endif()
  string(REPLACE "${lp64_types}"
         "#elif defined(_WIN64)\ntypedef long long int64;\ntypedef unsigned long long uint64;\n${lp64_types}"
         types "${types}")
  file(WRITE ${copy}/osc/OscTypes.h.new "${types}")
  file(COPY_FILE ${copy}/osc/OscTypes.h.new ${copy}/osc/OscTypes.h ONLY_IF_DIFFERENT)
  file(REMOVE ${copy}/osc/OscTypes.h.new)
  list(TRANSFORM oscpack_sources PREPEND ${copy}/)
  add_library(halvex_oscpack STATIC ${oscpack_sources})
  target_include_directories(halvex_oscpack SYSTEM PUBLIC ${copy})
  # Its own code, as its authors wrote it: no project warnings on it.
  target_compile_options(halvex_oscpack PRIVATE -w)
  add_library(Halvex::oscpack ALIAS halvex_oscpack)
else()
  find_path(HALVEX_OSCPACK_INCLUDE_DIR osc/OscOutboundPacketStream.h PATH_SUFFIXES oscpack)
  find_library(HALVEX_OSCPACK_LIBRARY oscpack)
  if(NOT HALVEX_OSCPACK_INCLUDE_DIR OR NOT HALVEX_OSCPACK_LIBRARY)
    message(FATAL_ERROR "oscpack not found: install liboscpack-dev (scripts/install-deps)")
  endif()
  add_library(Halvex::oscpack UNKNOWN IMPORTED)
  set_target_properties(Halvex::oscpack PROPERTIES
                        IMPORTED_LOCATION ${HALVEX_OSCPACK_LIBRARY}
                        INTERFACE_INCLUDE_DIRECTORIES ${HALVEX_OSCPACK_INCLUDE_DIR})
endif()
