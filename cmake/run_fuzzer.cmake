# One fuzz target as one test: the run on the seed corpus, then the run with inputs as large as the
# largest seed at once. Called by pelvonar_add_fuzzer with -DEXE, -DSECONDS, -DLARGE_SECONDS and
# the folders of each run in -DCORPUS and -DLARGE, separated by "|"; -DENTROPIC=OFF runs libFuzzer
# without its entropic schedule.
string(REPLACE "|" ";" _corpus "${CORPUS}")
string(REPLACE "|" ";" _large "${LARGE}")
set(ENV{ASAN_OPTIONS} "detect_leaks=1")
set(_run ${EXE} -rss_limit_mb=2048 -timeout=10)
if(ENTROPIC STREQUAL "OFF")
  list(APPEND _run -entropic=0)
endif()
execute_process(COMMAND ${_run} -max_total_time=${SECONDS} ${_corpus} RESULT_VARIABLE _first)
if(NOT _first EQUAL 0)
  message(FATAL_ERROR "${EXE}: the run on the seed corpus failed (${_first})")
endif()
execute_process(COMMAND ${_run} -max_total_time=${LARGE_SECONDS} -len_control=0 ${_large} RESULT_VARIABLE _second)
if(NOT _second EQUAL 0)
  message(FATAL_ERROR "${EXE}: the run with large inputs failed (${_second})")
endif()
