# The sanitized builds: the preset asan (KAKERU_SANITIZE) and the fuzz build
# (KAKERU_FUZZ, clang's libFuzzer). Their run-time options are the test
# preset sanitizer-options (CMakePresets.json): leaks count as failures,
# except those of system libraries named in cmake/lsan-suppressions.txt, and
# undefined behaviour stops the program at once.
#
# Every target gets the sanitizers, shared libraries included: libchime and the
# test stand-ins are loaded into sanitized programs. Undefined behaviour stops
# the program, so no report can pass unnoticed in a test that still succeeds.
if(KAKERU_SANITIZE OR KAKERU_FUZZ)
  set(KAKERU_SANITIZER_FLAGS
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${KAKERU_SANITIZER_FLAGS})
  add_link_options(${KAKERU_SANITIZER_FLAGS})
endif()
if(KAKERU_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KAKERU_FUZZ needs clang (libFuzzer); configure with CMAKE_CXX_COMPILER=clang++")
  endif()
  # Coverage feedback for the fuzzer from the game code it drives.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
