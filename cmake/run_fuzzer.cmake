# One fuzz target as one test: the run on the seed corpus, then the run with inputs as large as the
# largest seed at once. Called by pelvonar_add_fuzzer with -DEXE, -DSECONDS, -DLARGE_SECONDS and
# the folders of each run in -DCORPUS and -DLARGE, separated by "|".
string(REPLACE "|" ";" _corpus "${CORPUS}")
string(REPLACE "|" ";" _large "${LARGE}")
set(ENV{ASAN_OPTIONS} "detect_leaks=1")
# -entropic=0: the entropic schedule updates a frequency table for every feature of every run; in
# targets that cover much of the instrument that bookkeeping took as long as the input itself,
# halving the inputs a run of a few seconds tries, which matters more here than its finer choice
# of which input to mutate next.
set(_run ${EXE} -rss_limit_mb=2048 -timeout=10 -entropic=0)
execute_process(COMMAND ${_run} -max_total_time=${SECONDS} ${_corpus} RESULT_VARIABLE _first)
if(NOT _first EQUAL 0)
  message(FATAL_ERROR "${EXE}: the run on the seed corpus failed (${_first})")
endif()
execute_process(COMMAND ${_run} -max_total_time=${LARGE_SECONDS} -len_control=0 ${_large} RESULT_VARIABLE _second)
if(NOT _second EQUAL 0)
  message(FATAL_ERROR "${EXE}: the run with large inputs failed (${_second})")
endif()
