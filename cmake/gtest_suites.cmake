# Run after a GoogleTest program is built: lists its tests and writes a ctest file that runs each
# test suite as one ctest test (the program with --gtest_filter=Suite.*). A suite's cases share one
# process: a program starts once per suite rather than once per case, which is most of the CPU
# time a sanitizer build spends on short tests.
# Programs that drive our host under Xvfb (labels x11 or host) run each case as a test instead:
# their cases take seconds, and one at a time they would hold up the whole run.
# A test whose filter finds no case fails: a program that lists names it does not run is a fault.
# Inputs: EXE, OUT (the ctest file), LABELS, WORKDIR.
execute_process(COMMAND "${EXE}" --gtest_list_tests
                WORKING_DIRECTORY "${WORKDIR}"
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 60)
if(NOT result EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${result}):\n${listing}\n${errors}")
endif()

# A list's separator must not come from a test's parameter text.
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(content "")
set(per_case FALSE)
if(LABELS MATCHES "(^|-)(x11|host)(-|$)")
  set(per_case TRUE)
endif()
set(suite "")
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end in "." (a typed or parameterised suite adds
  # a comment after it); case lines are indented.
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "^DISABLED_|/DISABLED_")
      set(suite "")
    elseif(NOT per_case)
      set(test "${suite}")
      set(filter "${suite}.*")
    else()
      continue()
    endif()
  elseif(per_case AND NOT suite STREQUAL "" AND line MATCHES "^  ([A-Za-z_][A-Za-z0-9_/]*)( .*)?$")
    # Kept before the next MATCHES, which resets CMAKE_MATCH_1.
    set(case "${CMAKE_MATCH_1}")
    if(case MATCHES "^DISABLED_")
      continue()
    endif()
    set(test "${suite}.${case}")
    set(filter "${test}")
  else()
    continue()
  endif()
  if(NOT suite STREQUAL "")
    string(APPEND content
      "add_test([=[${test}]=] [=[${EXE}]=] [=[--gtest_filter=${filter}]=])\n"
      "set_tests_properties([=[${test}]=] PROPERTIES LABELS [=[${LABELS}]=] WORKING_DIRECTORY [=[${WORKDIR}]=]"
      " FAIL_REGULAR_EXPRESSION [=[Running 0 tests from]=])\n")
  endif()
endforeach()
file(WRITE "${OUT}" "${content}")
