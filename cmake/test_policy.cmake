# The test policy: how the tests share a machine, in which stage the test
# command runs each, and how many at once. Included by the top-level
# CMakeLists.txt, so that every folder's tests can use it; run with `cmake -P`
# it tells the test command how many tests to run at once (at the end).
#
# ctest runs tests side by side, and any two may run together, except as
# these say:
#
#   kakeru_end_to_end(TEST...)  a test of the built program under real servers:
#       it starts its own Xvfb (or headless compositor, or PipeWire session)
#       on a display or socket name of its own choosing, in a temporary folder
#       of its own, and cleans up after itself. Such tests mostly wait on
#       real-time games, so more of them than there are cores may run at once.
#       They get the label `e2e` (`ctest -L e2e`, `ctest -LE e2e`), and
#       KAKERU_SANITIZED=1 or 0 in their environment, so that a check which
#       means nothing under AddressSanitizer (RSS growth) knows the build.
#
#   kakeru_paced(TEST...)  a test that fails when the machine falls behind it:
#       keys at a fixed rate, RSS growth, latency, sound heard through a real
#       server, a benchmark's own run. Such tests get the label `paced` and
#       the lock `kakeru_pace`, so that within one ctest run no two of them,
#       and nothing heavy, run at once; the test command runs them in a
#       stage of their own, after everything else (below).
#   kakeru_paced_in_a_lane_of_its_own(TEST...)  a paced test that is long
#       but light on the machine, such as ten games at 50 keys a second: it
#       holds a lock of its own, `kakeru_pace_lane`, so that where the paced
#       tests run two at a time it runs beside the others, one after
#       another, in place of keeping them waiting.
#   kakeru_heavy(TEST...)  a test that makes the machine fall behind: one that
#       builds the program again, or keeps the cores busy for long. Heavy
#       tests hold the lock `kakeru_pace` too, so no two of them run at once.
#
# A test that takes long gives its seconds as COST, so that a fresh
# `ctest -j` starts it first.
#
# A new test uses these, whatever folder it is in, and needs nothing else:
# the stages and the counts below take it as it comes.
#
# Properties are appended, so a test's own ENVIRONMENT, LABELS and
# RESOURCE_LOCK set with set_property(TEST ... APPEND ...) stay. (A later
# set_tests_properties(... ENVIRONMENT ...) replaces the list: append instead.)
#
# Stages. scripts/test.sh runs the tests of its builds (the presets tests,
# asan and fuzz) in two stages, each run a test preset of CMakePresets.json:
#   unpaced  every test but the paced ones (tests-unpaced, asan-unpaced, and
#            fuzz, the fuzzer for a bounded time), the builds side by side;
#   paced    the paced tests (tests-paced, asan-paced), once everything else
#            has ended, so that nothing heavy of either build runs beside them.
# A lock holds within one ctest run only; the stages are what keep the paced
# tests of one build clear of the other builds' tests.
#
# How many at once (ctest -j), in one run of a stage, on CORES cores:
#   unpaced  2 × CORES + 2: the end-to-end tests sleep through most of their
#            games, so twice as many as there are cores keep the machine busy
#            without crowding it, with two such runs side by side;
#   paced    1, or 2 on four cores or more, where the long and light one has
#            a lane of its own.
# These counts live here and not in the presets, because they depend on the
# cores this run may use, which a preset cannot compute and CMake cannot see
# either: its count of cores ignores the CPU affinity that `taskset` sets.
# So the test command counts them with `nproc` and asks this file. The
# presets' own `jobs` is for a preset run by hand.
#
# The sanitizers: cmake/sanitizers.cmake builds with them; their run-time
# options are the test preset sanitizer-options (CMakePresets.json), and
# cmake/lsan-suppressions.txt holds the leaks of system libraries they let by.

# kakeru_tests_at_once(STAGE CORES OUT): the count above, into OUT.
function(kakeru_tests_at_once stage cores out)
  if(stage STREQUAL "unpaced")
    math(EXPR count "2 * ${cores} + 2")
  elseif(cores LESS 4)
    set(count 1)
  else()
    set(count 2)
  endif()
  set(${out} ${count} PARENT_SCOPE)
endfunction()

# cmake -DSTAGE=unpaced|paced -DCORES=n -P cmake/test_policy.cmake
# prints how many tests one run of that stage takes at once.
if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT STAGE MATCHES "^(unpaced|paced)$" OR NOT CORES MATCHES "^[1-9][0-9]*$")
    message(FATAL_ERROR
      "usage: cmake -DSTAGE=unpaced|paced -DCORES=n -P test_policy.cmake (got STAGE '${STAGE}', CORES '${CORES}')")
  endif()
  kakeru_tests_at_once(${STAGE} ${CORES} count)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${count})
  return()
endif()

if(KAKERU_SANITIZE)
  set(KAKERU_SANITIZED 1)
else()
  set(KAKERU_SANITIZED 0)
endif()

function(kakeru_end_to_end)
  set_property(TEST ${ARGN} APPEND PROPERTY LABELS e2e)
  set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT KAKERU_SANITIZED=${KAKERU_SANITIZED})
endfunction()

# kakeru_holding(LOCK [LABEL label] TESTS test...): the tests hold LOCK, with
# the label if one is given.
function(kakeru_holding lock)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LABEL" "TESTS")
  if(arg_LABEL)
    set_property(TEST ${arg_TESTS} APPEND PROPERTY LABELS ${arg_LABEL})
  endif()
  set_property(TEST ${arg_TESTS} APPEND PROPERTY RESOURCE_LOCK ${lock})
endfunction()

function(kakeru_paced)
  kakeru_holding(kakeru_pace LABEL paced TESTS ${ARGN})
endfunction()

function(kakeru_paced_in_a_lane_of_its_own)
  kakeru_holding(kakeru_pace_lane LABEL paced TESTS ${ARGN})
endfunction()

function(kakeru_heavy)
  kakeru_holding(kakeru_pace TESTS ${ARGN})
endfunction()
