# Fuzzes the game logic for a bounded time, keeping the corpus between runs.
# libFuzzer reports every new input it keeps; the whole log is shown only
# when a rule breaks, its closing figures otherwise.
#
#   cmake -DFUZZER=PROGRAM -DWORK_DIR=FOLDER -DSECONDS=N -P run_fuzzer.cmake
foreach(given FUZZER WORK_DIR SECONDS)
  if(NOT DEFINED ${given})
    message(FATAL_ERROR "usage: cmake -DFUZZER=PROGRAM -DWORK_DIR=FOLDER -DSECONDS=N -P run_fuzzer.cmake")
  endif()
endforeach()

file(MAKE_DIRECTORY "${WORK_DIR}/corpus")
set(log "${WORK_DIR}/fuzz.log")
# The fuzzer takes all the time it is given on one core; niced, it leaves the
# tests that run beside it the machine when the machine is small.
execute_process(
  COMMAND nice -n 10 "${FUZZER}" -max_total_time=${SECONDS} -timeout=5 -print_final_stats=1
          "-artifact_prefix=${WORK_DIR}/" "${WORK_DIR}/corpus"
  ERROR_FILE "${log}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  execute_process(COMMAND cat "${log}")
  message(FATAL_ERROR "the fuzzer stopped with ${status}: the input that broke a rule is in ${WORK_DIR}/")
endif()
execute_process(COMMAND tail -n 8 "${log}")
