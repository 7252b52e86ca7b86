# `cpack -G DEB`: a Debian package of what `cmake --install` installs, into
# /usr, version from halvex.h. Its dependencies come from dpkg-shlibdeps: the
# OpenVR loader libHalvex links (libopenvr-api1) and the C and C++ runtimes.
set(CPACK_PACKAGE_NAME halvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "libHalvex reads controller roles, generic trackers, poses and trigger presses from the OpenVR runtime through sixteen C functions. With the halvex-monitor tool, a simulated OpenVR runtime, example scenes and examples.")
set(CPACK_PACKAGE_CONTACT "Halvex maintainers <halvex@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libsimvr.so lives beside vrclient.so, in the runtime directory.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    usr/${HALVEX_INSTALL_SIMVR_RUNTIME_DIR}/bin/linux64)
include(CPack)
