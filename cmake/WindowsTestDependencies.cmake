# A Windows cross-build of the simulated runtime, the monitor and the tests
# takes its header-only and source-only dependencies from the build machine's
# Debian packages: nlohmann-json's headers (copied into the build tree, so that
# the cross-compiler never searches the build machine's /usr/include), Boost's
# headers (through a directory that holds only `boost/`, for the same reason),
# and GoogleTest, built for the target from the `googletest` source package.
# oscpack, built from its source package too, is cmake/Oscpack.cmake's.
set(HALVEX_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest sources to build for a cross-compiled test suite")

if((HALVEX_BUILD_SIMULATOR OR HALVEX_BUILD_TOOLS) AND NOT TARGET nlohmann_json::nlohmann_json)
  find_path(HALVEX_NLOHMANN_JSON_INCLUDE_DIR nlohmann/json.hpp PATHS /usr/include
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT HALVEX_NLOHMANN_JSON_INCLUDE_DIR)
    message(FATAL_ERROR "nlohmann/json.hpp not found: install nlohmann-json3-dev "
                        "(scripts/install-deps), or set HALVEX_NLOHMANN_JSON_INCLUDE_DIR")
  endif()
  set(json_include ${PROJECT_BINARY_DIR}/nlohmann-json/include)
  file(COPY ${HALVEX_NLOHMANN_JSON_INCLUDE_DIR}/nlohmann DESTINATION ${json_include})
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
                        INTERFACE_INCLUDE_DIRECTORIES ${json_include})
endif()

# Boost.Asio and Boost.Beast for the monitor's --web and --osc, header-only:
# Debian's /usr/include/boost seen through a directory of the build tree in
# which it is the only entry (a symbolic link).
if((HALVEX_BUILD_TOOLS OR HALVEX_BUILD_SIMULATOR) AND NOT TARGET Boost::headers)
  find_path(HALVEX_BOOST_INCLUDE_DIR boost/version.hpp PATHS /usr/include NO_DEFAULT_PATH
            NO_CMAKE_FIND_ROOT_PATH)
  if(NOT HALVEX_BOOST_INCLUDE_DIR)
    message(FATAL_ERROR "boost/version.hpp not found: install libboost-dev "
                        "(scripts/install-deps), or set HALVEX_BOOST_INCLUDE_DIR")
  endif()
  set(boost_include ${PROJECT_BINARY_DIR}/boost-headers)
  file(MAKE_DIRECTORY ${boost_include})
  file(CREATE_LINK ${HALVEX_BOOST_INCLUDE_DIR}/boost ${boost_include}/boost SYMBOLIC)
  add_library(Boost::headers INTERFACE IMPORTED)
  # As system headers: the project's warnings are not Boost's.
  set_target_properties(Boost::headers PROPERTIES
                        INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${boost_include}
                        INTERFACE_INCLUDE_DIRECTORIES ${boost_include}
                        INTERFACE_LINK_LIBRARIES "ws2_32;mswsock")
  set(Boost_FOUND TRUE)
endif()

if((HALVEX_BUILD_TESTS OR HALVEX_BUILD_TOOLS) AND HALVEX_MINGW_THREADS STREQUAL "win32")
  message(FATAL_ERROR "The Windows tests and the monitor need std::thread and std::mutex, which "
                      "the win32 threading variant of mingw-w64 lacks: configure the build with "
                      "-DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64-posix.cmake")
endif()

if(HALVEX_BUILD_TESTS AND NOT TARGET GTest::gtest)
  if(NOT EXISTS ${HALVEX_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources not found in ${HALVEX_GOOGLETEST_SOURCE_DIR}: install "
                        "googletest (scripts/install-deps), or set HALVEX_GOOGLETEST_SOURCE_DIR")
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "GoogleTest: no GoogleMock" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "GoogleTest: not installed" FORCE)
  add_subdirectory(${HALVEX_GOOGLETEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
