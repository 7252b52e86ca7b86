# Run by cpack after it made the packages (CPACK_POST_BUILD_SCRIPTS), for what
# its DEB generator has no setting for:
# - takes out of the library's package the postinst and postrm that cpack
#   writes for any library under /usr/lib, which only call ldconfig; the
#   package's ldconfig trigger does that, as Debian's library packages do;
# - marks the library and its development package "Multi-Arch: same", so that
#   those of several architectures install side by side (their files outside
#   the multiarch directory are the same on every architecture).
function(halvex_unpack package tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb -R ${package} ${tree} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -R ${package} failed")
  endif()
endfunction()

function(halvex_drop_ldconfig_scripts package tree)
  foreach(script IN ITEMS postinst postrm)
    file(STRINGS ${tree}/DEBIAN/${script} lines REGEX "[^ \t]")
    list(FILTER lines EXCLUDE REGEX "^(#!/bin/sh|set -e|if \\[ \"\\$1\" = \"(configure|remove)\" \\]; then|[ \t]*ldconfig|fi)$")
    if(lines)
      message(FATAL_ERROR "${package}: its ${script} does more than call ldconfig: ${lines}")
    endif()
    file(REMOVE ${tree}/DEBIAN/${script})
  endforeach()
endfunction()

# "Multi-Arch: same" after the Architecture field.
function(halvex_mark_multi_arch_same package tree)
  file(READ ${tree}/DEBIAN/control control)
  if(control MATCHES "\nMulti-Arch:")
    message(FATAL_ERROR "${package} has a Multi-Arch field already")
  endif()
  string(REGEX REPLACE "(^|\n)(Architecture: [^\n]*\n)" "\\1\\2Multi-Arch: same\n" marked
         "${control}")
  if(marked STREQUAL control)
    message(FATAL_ERROR "${package}: its control file has no Architecture field")
  endif()
  file(WRITE ${tree}/DEBIAN/control "${marked}")
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name ${package} NAME)
  string(REGEX REPLACE "_.*" "" name "${name}")
  set(library OFF)
  if(name STREQUAL CPACK_HALVEX_LIBRARY_PACKAGE)
    set(library ON)
  endif()
  set(multi_arch OFF)
  if(name IN_LIST CPACK_HALVEX_MULTI_ARCH_SAME_PACKAGES)
    set(multi_arch ON)
  endif()
  if(NOT library AND NOT multi_arch)
    continue()
  endif()
  set(tree ${package}.unpacked)
  halvex_unpack(${package} ${tree})
  if(library)
    halvex_drop_ldconfig_scripts(${package} ${tree})
  endif()
  if(multi_arch)
    halvex_mark_multi_arch_same(${package} ${tree})
  endif()
  execute_process(COMMAND dpkg-deb --root-owner-group -Zxz -b ${tree} ${package}
                  RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -b ${package} failed")
  endif()
  file(REMOVE_RECURSE ${tree})
endforeach()
