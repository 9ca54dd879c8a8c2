# How the tests share a machine, for `ctest -j`. Included by the top-level
# CMakeLists.txt, so that every folder's tests can use it.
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
#       the lock `kakeru_pace`: scripts/test.sh runs them after everything
#       else (`ctest -LE paced`, then `ctest -L paced`), one at a time in each
#       build but for the lane below, so that nothing heavy of either build
#       runs beside them.
#   kakeru_paced_in_a_lane_of_its_own(TEST...)  a paced test that is long
#       but light on the machine, such as ten games at 50 keys a second: it
#       holds a lock of its own, `kakeru_pace_lane`, so that where the paced
#       tests run two at a time (scripts/test.sh does so on four cores or
#       more) it runs beside the others, one after another, in place of
#       keeping them waiting.
#   kakeru_heavy(TEST...)  a test that makes the machine fall behind: one that
#       builds the program again, or keeps the cores busy for long. Heavy
#       tests hold the lock `kakeru_pace` too, so no two of them run at once.
#
# A test that takes long gives its seconds as COST, so that a fresh
# `ctest -j` starts it first.
#
# A new test uses these, whatever folder it is in, and needs nothing else:
# the test command's job count and phases take it as it comes.
#
# Properties are appended, so a test's own ENVIRONMENT, LABELS and
# RESOURCE_LOCK set with set_property(TEST ... APPEND ...) stay. (A later
# set_tests_properties(... ENVIRONMENT ...) replaces the list: append instead.)

if(KAKERU_SANITIZE)
  set(KAKERU_SANITIZED 1)
else()
  set(KAKERU_SANITIZED 0)
endif()

function(kakeru_end_to_end)
  set_property(TEST ${ARGN} APPEND PROPERTY LABELS e2e)
  set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT KAKERU_SANITIZED=${KAKERU_SANITIZED})
endfunction()

function(kakeru_paced)
  set_property(TEST ${ARGN} APPEND PROPERTY LABELS paced)
  set_property(TEST ${ARGN} APPEND PROPERTY RESOURCE_LOCK kakeru_pace)
endfunction()

function(kakeru_paced_in_a_lane_of_its_own)
  set_property(TEST ${ARGN} APPEND PROPERTY LABELS paced)
  set_property(TEST ${ARGN} APPEND PROPERTY RESOURCE_LOCK kakeru_pace_lane)
endfunction()

function(kakeru_heavy)
  set_property(TEST ${ARGN} APPEND PROPERTY RESOURCE_LOCK kakeru_pace)
endfunction()
