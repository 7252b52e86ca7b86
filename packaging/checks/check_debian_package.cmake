# Builds the Debian packages with `cpack -G DEB` and checks them as Debian
# would: the packages and their control fields, what each holds, its
# copyright file (naming what is compiled into the binaries) and changelog,
# lintian --pedantic (no error, no warning that is not overridden),
# hardening-check on every ELF file, the library's symbol versions, the
# Python module's and the MEX file's directories as Debian's python3 and
# Octave search them. Then unpacks them all with `dpkg-deb -x` into a scratch
# root, runs the unpacked monitor for a few frames against the unpacked
# simulated runtime, the unpacked MEX file and Python module, and builds the
# CMake consumer against the unpacked packages. The packages stay in WORK_DIR
# for check_debian_install.sh, which installs and purges them.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/package_checks.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
run("cpack -G DEB" ${CPACK_COMMAND} -G DEB -B ${WORK_DIR} --config ${BUILD_DIR}/CPackConfig.cmake)
run("dpkg --print-architecture" dpkg --print-architecture)
string(STRIP "${run_output}" ARCHITECTURE)
string(REGEX MATCH "^[0-9]+" major "${VERSION}")
set(library_package libhalvex${major})
set(names ${library_package} libhalvex-dev python3-halvex octave-halvex halvex-tools)
# Each package's file, by its architecture: the Python module is the same on all.
foreach(name IN LISTS names)
  set(${name}_deb ${WORK_DIR}/${name}_${VERSION}_${ARCHITECTURE}.deb)
endforeach()
set(python3-halvex_deb ${WORK_DIR}/python3-halvex_${VERSION}_all.deb)
# Octave's site directory for MEX files of its API, and that API's number.
run("mkoctfile -p LOCALAPIOCTFILEDIR" ${MKOCTFILE} -p LOCALAPIOCTFILEDIR)
string(STRIP "${run_output}" octave_site_dir)
string(REGEX REPLACE "^/" "" octave_site_dir "${octave_site_dir}")
run("mkoctfile -p API_VERSION" ${MKOCTFILE} -p API_VERSION)
string(STRIP "${run_output}" octave_api)
string(REGEX REPLACE "^api-v" "" octave_abi "${octave_api}")
file(GLOB packages ${WORK_DIR}/*.deb)
set(expected_files "")
foreach(name IN LISTS names)
  list(APPEND expected_files ${${name}_deb})
endforeach()
list(SORT packages)
list(SORT expected_files)
if(NOT packages STREQUAL expected_files)
  message(FATAL_ERROR "cpack made ${packages}, not ${expected_files}")
endif()

# --- Control fields ------------------------------------------------------------
function(expect_depends name pattern)
  run("dpkg-deb -f" dpkg-deb -f ${${name}_deb} Depends)
  set(depends "${run_output}")
  if(NOT depends MATCHES "(^|, )${pattern}( |,|\n|$)")
    message(FATAL_ERROR "${name} does not depend on ${pattern}: ${depends}")
  endif()
endfunction()
string(REPLACE "." "[.]" version_pattern "${VERSION}")
expect_depends(${library_package} "libopenvr-api1")
expect_depends(libhalvex-dev "${library_package} [(]= ${version_pattern}[)]")
foreach(dependency IN ITEMS "${library_package} [(]= ${version_pattern}[)]" libopenvr-api1 liboscpack1)
  expect_depends(halvex-tools "${dependency}")
endforeach()
foreach(dependency IN ITEMS "${library_package} [(]= ${version_pattern}[)]" "python3:any")
  expect_depends(python3-halvex "${dependency}")
endforeach()
foreach(dependency IN ITEMS "${library_package} [(]= ${version_pattern}[)]" "octave-abi-${octave_abi}")
  expect_depends(octave-halvex "${dependency}")
endforeach()
# Architecture and Multi-Arch of each package: the library and its development
# files install beside those of other architectures; the Python module is the
# same on every architecture.
set(arch_fields
    ${library_package} ${ARCHITECTURE} same
    libhalvex-dev ${ARCHITECTURE} same
    python3-halvex all none
    octave-halvex ${ARCHITECTURE} none
    halvex-tools ${ARCHITECTURE} none)
while(arch_fields)
  list(POP_FRONT arch_fields name architecture multi_arch)
  run("dpkg-deb -f" dpkg-deb -f ${${name}_deb} Architecture Multi-Arch)
  set(expected "Architecture: ${architecture}\n")
  if(NOT multi_arch STREQUAL "none")
    string(APPEND expected "Multi-Arch: ${multi_arch}\n")
  endif()
  if(NOT run_output STREQUAL expected)
    message(FATAL_ERROR "${name}'s fields are\n${run_output}not\n${expected}")
  endif()
endwhile()
run("dpkg-deb -f" dpkg-deb -f ${${library_package}_deb} Maintainer)
if(NOT run_output STREQUAL "${MAINTAINER}\n")
  message(FATAL_ERROR "${library_package}'s maintainer is not HALVEX_PACKAGE_MAINTAINER "
                      "(${MAINTAINER}): ${run_output}")
endif()

# The library's control files: its symbols (every listed export in the
# version node), its shlibs, its ldconfig trigger, and no maintainer scripts.
run("dpkg-deb -e" dpkg-deb -e ${${library_package}_deb} ${WORK_DIR}/library-control)
file(GLOB control_files RELATIVE ${WORK_DIR}/library-control ${WORK_DIR}/library-control/*)
list(SORT control_files)
if(NOT control_files STREQUAL "control;md5sums;shlibs;symbols;triggers")
  message(FATAL_ERROR "${library_package}'s control files are ${control_files}")
endif()
file(READ ${WORK_DIR}/library-control/triggers triggers)
if(NOT triggers STREQUAL "activate-noawait ldconfig\n")
  message(FATAL_ERROR "${library_package}'s triggers: ${triggers}")
endif()
include(${SOURCE_DIR}/Halvex/halvex_exports.cmake)
halvex_read_exports(exports)
file(STRINGS ${WORK_DIR}/library-control/symbols symbol_lines REGEX "^ ")
list(LENGTH exports export_count)
list(LENGTH symbol_lines symbol_count)
math(EXPR expected_count "${export_count} + 1")
foreach(symbol IN ITEMS ${HALVEX_EXPORTS_VERSION_NODE} ${exports})
  if(NOT " ${symbol}@${HALVEX_EXPORTS_VERSION_NODE} 1.0" IN_LIST symbol_lines)
    message(FATAL_ERROR "${library_package}'s symbols file lacks ${symbol}: ${symbol_lines}")
  endif()
endforeach()
if(NOT symbol_count EQUAL expected_count)
  message(FATAL_ERROR "${library_package}'s symbols file has ${symbol_count} symbols, not "
                      "${expected_count}")
endif()

# --- Contents ------------------------------------------------------------------
# Each package unpacked on its own, then all into one root.
set(root ${WORK_DIR}/root)
foreach(name IN LISTS names)
  set(deb ${${name}_deb})
  run("dpkg-deb -x" dpkg-deb -x ${deb} ${WORK_DIR}/${name})
  run("dpkg-deb -x" dpkg-deb -x ${deb} ${root})
  file(GLOB_RECURSE ${name}_files LIST_DIRECTORIES false RELATIVE ${WORK_DIR}/${name}
       ${WORK_DIR}/${name}/*)
  # Every package: the copyright file in Debian's machine-readable format
  # (what it names of what is compiled in: below), and the changelog.
  set(doc ${WORK_DIR}/${name}/usr/share/doc/${name})
  file(READ ${doc}/copyright copyright)
  if(NOT copyright MATCHES "^Format: https://www[.]debian[.]org/doc/packaging-manuals/copyright-format/1[.]0/\n"
     OR NOT copyright MATCHES "\nCopyright: 2026 the Halvex developers\nLicense: Expat\n"
     OR NOT copyright MATCHES "\nCopyright: [0-9-]+ three[.]js authors\nLicense: Expat\n")
    message(FATAL_ERROR "${doc}/copyright is not the packages' DEP-5 copyright file")
  endif()
  run("zcat changelog" gzip -dc ${doc}/changelog.gz)
  if(NOT run_output MATCHES "^halvex [(]${version_pattern}[)] ")
    message(FATAL_ERROR "${doc}/changelog.gz does not begin with version ${VERSION}:\n${run_output}")
  endif()
endforeach()

function(expect_holds name)
  foreach(file IN LISTS ARGN)
    if(NOT file IN_LIST ${name}_files)
      message(FATAL_ERROR "${name} lacks ${file}; it holds:\n${${name}_files}")
    endif()
  endforeach()
endfunction()
function(expect_only name pattern)
  set(others ${${name}_files})
  list(FILTER others EXCLUDE REGEX "${pattern}")
  if(others)
    message(FATAL_ERROR "${name} holds what belongs elsewhere: ${others}")
  endif()
endfunction()
set(libdir usr/${LIBDIR})
string(REPLACE "." "[.]" libdir_pattern "${libdir}")
expect_holds(${library_package} ${libdir}/libHalvex.so.${VERSION} ${libdir}/libHalvex.so.${major})
expect_only(${library_package}
            "^(${libdir_pattern}/libHalvex[.]so[.][0-9.]+|usr/share/(doc|lintian)/.*)$")
expect_holds(libhalvex-dev ${libdir}/libHalvex.so usr/include/halvex.h usr/include/halvex_exports.h
             ${libdir}/cmake/Halvex/HalvexConfig.cmake ${libdir}/pkgconfig/halvex.pc)
expect_only(libhalvex-dev
            "^(${libdir_pattern}/(libHalvex[.]so|cmake/Halvex/.*|pkgconfig/halvex[.]pc)|usr/include/.*|usr/share/(doc|lintian)/.*)$")
set(python_dir usr/lib/python3/dist-packages)
expect_holds(python3-halvex ${python_dir}/halvex/__init__.py ${python_dir}/halvex/_binding.py
             ${python_dir}/halvex/py.typed)
# Source files only: python3 compiles them when the package is installed.
expect_only(python3-halvex "^(usr/lib/python3/dist-packages/halvex/[^/]+[.](py|typed)|usr/share/(doc|lintian)/.*)$")
string(REPLACE "." "[.]" octave_site_pattern "${octave_site_dir}")
expect_holds(octave-halvex ${octave_site_dir}/halvex.mex ${octave_site_dir}/halvex.m)
expect_only(octave-halvex "^(${octave_site_pattern}/halvex[.](mex|m)|usr/share/(doc|lintian)/.*)$")
set(examples usr/share/doc/halvex-tools/examples)
expect_holds(halvex-tools usr/bin/halvex-monitor usr/share/man/man1/halvex-monitor.1.gz
             usr/share/bash-completion/completions/halvex-monitor
             ${libdir}/halvex/simulated-runtime/bin/linux64/vrclient.so
             usr/share/halvex/scenes/minimal.json ${examples}/c/halvex_host.c
             ${examples}/csharp/Halvex.cs usr/share/halvex/python/halvex-${VERSION}-py3-none-any.whl
             usr/share/halvex/matlab/halvex_mex.c)
# The Python module and the MEX file are in their own packages only.
expect_only(halvex-tools "^(usr/bin/|${libdir_pattern}/halvex/simulated-runtime/|usr/share/(halvex/(scenes|python/halvex-[^/]+[.]whl$|matlab/)|doc/halvex-tools/|man/|bash-completion/|lintian/))")

# What the binaries carry compiled in, and the copyright file naming it: its
# Files paragraph with the holder and licence, the licence's text, and bytes
# of it in each binary that carries it (C++ type names, page text).
set(monitor halvex-tools/usr/bin/halvex-monitor)
set(simvr halvex-tools/${libdir}/halvex/simulated-runtime/bin/linux64/libsimvr.so)
set(compiled_in
    "three[.]js authors" Expat "${monitor}" "OrbitControls"
    "Niels Lohmann" Expat "${monitor}|${simvr}" "nlohmann"
    "Boost project contributors" BSL-1[.]0 "${monitor}|${simvr}" "5boost4asio")
file(READ ${WORK_DIR}/${library_package}/usr/share/doc/${library_package}/copyright copyright)
while(compiled_in)
  list(POP_FRONT compiled_in holder licence binaries marker)
  if(NOT copyright MATCHES "\nFiles: [^\n]+\n( [^\n]+\n)*Copyright: ([0-9-]+ )?${holder}\nLicense: ${licence}\n"
     OR NOT copyright MATCHES "\nLicense: ${licence}\n [^\n]+")
    message(FATAL_ERROR "the copyright file names no '${holder}' under ${licence}, or lacks "
                        "that licence's text")
  endif()
  string(REPLACE "|" ";" binaries "${binaries}")
  foreach(binary IN LISTS binaries)
    file(STRINGS ${WORK_DIR}/${binary} found REGEX "${marker}" LIMIT_COUNT 1)
    if(NOT found)
      message(FATAL_ERROR "${binary} holds nothing of '${marker}': is ${holder}'s code still "
                          "compiled into it?")
    endif()
  endforeach()
endwhile()

# --- Debian's own checkers -------------------------------------------------------
# lintian --pedantic: no error, no warning. One that had to stay would be overridden in
# packaging/debian/<component>.lintian-overrides, its reason on the line above.
execute_process(COMMAND ${LINTIAN} --pedantic --fail-on error,warning ${packages}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "lintian finds errors or warnings in the packages:\n${out}\n${err}")
endif()
message(STATUS "lintian: no error, no warning\n${out}")

# hardening-check on every ELF file: PIE, fortified functions where there are
# any, RELRO, BIND_NOW; the stack protector of the library and the monitor (a
# small module such as vrclient.so may have no function it would guard).
# bookworm's toolchain marks no control-flow protection.
set(elf_files "")
foreach(name IN LISTS names)
  foreach(file IN LISTS ${name}_files)
    set(path ${WORK_DIR}/${name}/${file})
    if(NOT IS_SYMLINK ${path})
      file(READ ${path} magic LIMIT 4 HEX)
      if(magic STREQUAL "7f454c46")
        list(APPEND elf_files ${path})
      endif()
    endif()
  endforeach()
endforeach()
list(LENGTH elf_files elf_count)
if(elf_count LESS 4)
  message(FATAL_ERROR "only ${elf_count} ELF files in the packages: ${elf_files}")
endif()
foreach(path IN LISTS elf_files)
  set(options --nocfprotection)
  if(NOT path MATCHES "/(libHalvex[.]so[.][0-9.]+|halvex-monitor)$")
    list(APPEND options --nostackprotector)
  endif()
  execute_process(COMMAND ${HARDENING_CHECK} ${options} ${path}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "hardening-check ${options} fails:\n${out}${err}")
  endif()
endforeach()
message(STATUS "hardening-check: ${elf_count} ELF files hardened")

# The packaged library exports the listed functions in their version node.
run("checking the packaged library's exports" ${CMAKE_COMMAND} -DNM=${NM}
    -DLIBRARY=${WORK_DIR}/${library_package}/${libdir}/libHalvex.so.${VERSION}
    -P ${SOURCE_DIR}/tests/check_exports.cmake)

# --- The unpacked packages in use --------------------------------------------------
set(prefix ${root}/usr)
set(elsewhere ${WORK_DIR}/elsewhere)
file(MAKE_DIRECTORY ${elsewhere})
expect_monitor_runs_alone(${prefix} ${prefix}/${LIBDIR})
run_in(${elsewhere} "the unpacked monitor's --version" ${prefix}/bin/halvex-monitor --version)
if(NOT run_output STREQUAL "halvex-monitor (Halvex) ${VERSION}\n")
  message(FATAL_ERROR "the unpacked monitor's --version printed: ${run_output}")
endif()
expect_cmake_consumer_builds(${prefix} ${prefix}/${LIBDIR} ${WORK_DIR}/consumer-cmake)
# halvex.pc names /usr itself: pkg-config leaves the system's directories out.
set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
run("pkg-config --cflags --libs halvex" pkg-config --cflags --libs halvex)
string(STRIP "${run_output}" pc_flags)
if(NOT pc_flags STREQUAL "-lHalvex")
  message(FATAL_ERROR "the packaged halvex.pc gives other flags than -lHalvex: ${run_output}")
endif()

# The Python module: its directory is one Debian's python3 searches with no
# PYTHONPATH (check_debian_install.sh imports it there once installed); the
# unpacked module loads the unpacked library and finds the unpacked simulated
# runtime beside it.
run_in(${elsewhere} "python3's sys.path" /usr/bin/python3 -c "import sys
print(sys.path)")
if(NOT run_output MATCHES "'/${python_dir}'")
  message(FATAL_ERROR "/usr/bin/python3 does not search /${python_dir}: ${run_output}")
endif()
set(scene ${prefix}/share/halvex/scenes/minimal.json)
run_in(${elsewhere} "the unpacked Python module" /usr/bin/python3 -I -c
       "import sys
sys.path[:0] = ['${root}/${python_dir}']
import halvex
library = '${prefix}/${LIBDIR}/libHalvex.so.${major}'
with halvex.simulated('${scene}', library=library) as runtime:
    vr = halvex.load(library)
    print(halvex.__file__, runtime, vr.init(), vr.right_controller())")
if(NOT run_output STREQUAL "${root}/${python_dir}/halvex/__init__.py ${prefix}/${LIBDIR}/halvex/simulated-runtime 0 3\n")
  message(FATAL_ERROR "the unpacked Python module, run against the unpacked library and "
                      "runtime, printed: ${run_output}")
endif()

# The MEX file: its directory is on Octave's path with no path set; unpacked,
# with the unpacked monitor's --print-env and no HALVEX_LIBRARY, it takes the
# library of its own tree.
set(octave octave-cli --norc --no-history --quiet)
run_in(${elsewhere} "Octave's path" HOME=${elsewhere} ${octave} --eval "disp(path)")
if(NOT run_output MATCHES "(^|:)/${octave_site_pattern}(:|\n)")
  message(FATAL_ERROR "Octave's path lacks /${octave_site_dir}: ${run_output}")
endif()
file(MAKE_DIRECTORY ${WORK_DIR}/tmp)
run_in(${elsewhere} "the unpacked MEX file" HOME=${elsewhere} TMPDIR=${WORK_DIR}/tmp /bin/sh -c
       "eval \"$('${prefix}/bin/halvex-monitor' --print-env --scene '${scene}')\" && unset HALVEX_LIBRARY && exec octave-cli --norc --no-history --quiet --path '${root}/${octave_site_dir}' --eval \"printf('%s %d %g\\\\n', which('halvex'), halvex('init'), halvex('right')), printf('%d\\\\n', numel(strfind(fileread('/proc/self/maps'), '${prefix}/${LIBDIR}/libHalvex.so.${VERSION}')) > 0)\"")
if(NOT run_output STREQUAL "${root}/${octave_site_dir}/halvex.mex 0 3\n1\n")
  message(FATAL_ERROR "the unpacked MEX file, run against the unpacked library and runtime, "
                      "printed: ${run_output}")
endif()
