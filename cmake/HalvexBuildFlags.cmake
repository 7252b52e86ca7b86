# Flags every target of the project links to: warnings, and the sanitizers of
# a sanitizer build. Kept on targets, never in global flag variables.
add_library(halvex_build_flags INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(halvex_build_flags INTERFACE -Wall -Wextra -Wpedantic
                         $<$<BOOL:${HALVEX_WERROR}>:-Werror>)
  if(HALVEX_SANITIZE)
    target_compile_options(halvex_build_flags INTERFACE -fsanitize=${HALVEX_SANITIZE}
                           -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(halvex_build_flags INTERFACE -fsanitize=${HALVEX_SANITIZE})
  endif()
  # MinGW: every program and DLL carries its own libgcc, libstdc++ (and in
  # the posix threading variant winpthread), so none needs their DLLs.
  if(MINGW)
    target_link_options(halvex_build_flags INTERFACE -static)
  endif()
elseif(MSVC)
  target_compile_options(halvex_build_flags INTERFACE /W4 $<$<BOOL:${HALVEX_WERROR}>:/WX>)
endif()

# The hardening Debian builds its own packages with, in the optimised builds
# for Linux: a stack protector, fortified libc calls, read-only relocations
# bound at load time, and position-independent executables
# (POSITION_INDEPENDENT_CODE, set in the top-level CMakeLists.txt). None of
# it touches the float arithmetic. Not in sanitizer or fuzzing builds, whose
# own interceptors stand in for the fortified calls, nor for Windows, whose
# toolchain has no RELRO or BIND_NOW and needs libssp for the rest.
if(HALVEX_LINUX AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT HALVEX_SANITIZE
   AND NOT HALVEX_BUILD_FUZZERS)
  set(halvex_optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  target_compile_options(halvex_build_flags INTERFACE
                         $<${halvex_optimised}:-fstack-protector-strong>)
  target_compile_definitions(halvex_build_flags INTERFACE $<${halvex_optimised}:_FORTIFY_SOURCE=2>)
  target_link_options(halvex_build_flags INTERFACE $<${halvex_optimised}:-Wl,-z,relro,-z,now>)
endif()

# Exact float arithmetic: no contraction into fused operations, no fast-math.
add_library(halvex_exact_float INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(halvex_exact_float INTERFACE -ffp-contract=off -fno-fast-math)
elseif(MSVC)
  target_compile_options(halvex_exact_float INTERFACE /fp:precise)
endif()
