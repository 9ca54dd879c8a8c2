# Read by cpack as it builds a package: the time stamps in the package are
# those of the last commit, so that the same source gives the same bytes.
# A SOURCE_DATE_EPOCH already set is kept; outside a git checkout the time
# stamps are the files' own.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(
    COMMAND git -C "${CPACK_KAKERU_SOURCE_DIR}" log -1 --format=%ct
    OUTPUT_VARIABLE last_commit_time
    OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE git_failed
    ERROR_QUIET)
  if(NOT git_failed AND last_commit_time MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${last_commit_time}")
  endif()
endif()
