# Fails unless the library's dynamic symbol table defines P_PlayWave and
# nothing else.
#   cmake -DNM=nm -DLIBRARY=libchime.so -P check_exports.cmake
execute_process(COMMAND "${NM}" -D --defined-only "${LIBRARY}"
                OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${LIBRARY}")
endif()
string(STRIP "${symbols}" symbols)
message(STATUS "Exported:\n${symbols}")
string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
list(LENGTH lines count)
if(NOT count EQUAL 1 OR NOT symbols MATCHES " T P_PlayWave$")
  message(FATAL_ERROR "libchime must export P_PlayWave only")
endif()
