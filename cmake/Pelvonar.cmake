# Shared build settings and the helper functions every area uses.
include_guard(GLOBAL)

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

set(VST3_SDK_DIR /usr/share/juce/modules/juce_audio_processors/format_types/VST3_SDK
    CACHE PATH "VST3 SDK interface headers (Debian's juce-modules-source-data)")

# Debian's packages, as imported targets; each area links only what it uses.
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo cairo-ft cairo-png)
pkg_check_modules(CAIROXLIB REQUIRED IMPORTED_TARGET cairo-xlib x11)
# Our host reads the editor's window through shared memory.
pkg_check_modules(XEXT REQUIRED IMPORTED_TARGET xext)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
pkg_check_modules(RSVG REQUIRED IMPORTED_TARGET librsvg-2.0)
pkg_check_modules(KISSFFT REQUIRED IMPORTED_TARGET kissfft-float)
pkg_check_modules(RUBBERBAND REQUIRED IMPORTED_TARGET rubberband)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc)
pkg_check_modules(LIBCRYPTO REQUIRED IMPORTED_TARGET libcrypto)
pkg_check_modules(FLAC REQUIRED IMPORTED_TARGET flac)

set(PELVONAR_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# lld links the large test programs in about a third of the time the default linker takes;
# without it (a build with the build packages only) the default linker is used.
option(PELVONAR_LLD "Link with lld when the compiler can use it" ON)
if(PELVONAR_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld PELVONAR_HAVE_LLD)
  if(PELVONAR_HAVE_LLD)
    # One thread a link: the build runs as many links at once as there are cores, and lld's own
    # threads then add a third to a link's CPU time for no gain in the build's wall time.
    add_link_options(-fuse-ld=lld LINKER:--threads=1)
  endif()
endif()

# Thin archives: an area's library lists its object files rather than copying them (the
# sanitizer builds' objects are large, and nothing outside the build reads these libraries).
foreach(_lang C CXX)
  set(CMAKE_${_lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${_lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
endforeach()

if(PELVONAR_SANITIZE STREQUAL "address")
  # float-cast-overflow is not part of "undefined" in GCC: a stored 1e308 turned into an int must fail here.
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined,float-cast-overflow)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
elseif(PELVONAR_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT PELVONAR_SANITIZE STREQUAL "")
  message(FATAL_ERROR "PELVONAR_SANITIZE must be address, thread or empty")
endif()

if(PELVONAR_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "PELVONAR_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  # Clang's "undefined" includes float-cast-overflow.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(PELVONAR_BUILD_TESTS OR PELVONAR_FUZZ)
  enable_testing()
  find_package(GTest REQUIRED)
endif()
if(PELVONAR_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

# Sanitizer defaults (leak suppressions for system libraries' caches), linked
# into every program that runs under a sanitizer.
set(PELVONAR_SANITIZER_DEFAULTS ${CMAKE_CURRENT_LIST_DIR}/sanitizer_defaults.cpp)

# Everything the selected build variant needs to run its tests.
if(NOT TARGET pelvonar_check)
  add_custom_target(pelvonar_check)
endif()
# The tests that need neither a display nor our host nor the bundle: what the optimised build
# runs again (scripts/test.sh), so it compiles and links nothing else.
set(PELVONAR_UNIT_LABELS_EXCLUDED "x11|host|layers")
if(NOT TARGET pelvonar_unit_check)
  add_custom_target(pelvonar_unit_check)
endif()
# The benchmark programs (each one's ctest test runs it once, briefly, to prove it runs).
if(NOT TARGET pelvonar_bench_check)
  add_custom_target(pelvonar_bench_check)
endif()

# Unity builds (-DPELVONAR_UNITY=ON): each target compiles its sources in batches of a
# few files, so the heavy headers (the standard library, GoogleTest, Cairo) are parsed,
# and the templates they share instantiated, once per batch rather than once per file;
# with the sanitizers on, that is most of a clean build's CPU time. Every target made by
# the helpers below goes through pelvonar_unity. A source that cannot share a batch (it
# gives a name in an unnamed namespace that another file of its target also uses, or
# declares a name a later header then finds ambiguous) compiles alone: list it in
# cmake/compile_alone.cmake, or pass it as NO_UNITY.
option(PELVONAR_UNITY "Compile each target's sources in batches (unity build)" OFF)
set(PELVONAR_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")
include(${CMAKE_CURRENT_LIST_DIR}/compile_alone.cmake)
function(pelvonar_unity target)
  cmake_parse_arguments(A "" "" "NO_UNITY" ${ARGN})
  if(NOT PELVONAR_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${PELVONAR_UNITY_BATCH})
  get_target_property(_dir ${target} SOURCE_DIR)
  get_target_property(_sources ${target} SOURCES)
  foreach(f ${_sources})
    get_filename_component(_abs ${f} ABSOLUTE BASE_DIR ${_dir})
    file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${_abs})
    if((_rel IN_LIST PELVONAR_COMPILE_ALONE) OR (f IN_LIST A_NO_UNITY) OR (_abs STREQUAL PELVONAR_SANITIZER_DEFAULTS))
      set_property(SOURCE ${f} DIRECTORY ${_dir} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# pelvonar_add_library(NAME SOURCES ... [DEPS ...] [PUBLIC_DEPS ...] [NO_UNITY ...])
# A static library of one area; its headers are included as "area/file.h" from src/.
function(pelvonar_add_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PUBLIC_DEPS;NO_UNITY" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  pelvonar_unity(${name} NO_UNITY ${A_NO_UNITY})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${PELVONAR_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_DEPS} Threads::Threads PRIVATE ${A_DEPS})
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# pelvonar_add_test(NAME SOURCES ... [DEPS ...] [LABELS ...] [NO_UNITY ...])
# A GoogleTest program; ctest runs each of its suites as one test (`ctest -R '^Suite$'`). In a
# TSan build only tests labelled "tsan" exist; in a fuzz build none do.
function(pelvonar_add_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;LABELS;NO_UNITY" ${ARGN})
  if(PELVONAR_FUZZ OR NOT PELVONAR_BUILD_TESTS)
    return()
  endif()
  if(PELVONAR_SANITIZE STREQUAL "thread" AND NOT "tsan" IN_LIST A_LABELS)
    return()
  endif()
  add_executable(${name} ${A_SOURCES} ${PELVONAR_SANITIZER_DEFAULTS})
  pelvonar_unity(${name} NO_UNITY ${A_NO_UNITY})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${PELVONAR_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  # A test program need not be position independent: linked at a fixed address it needs none of the
  # millions of load-time relocations a sanitizer's check records would bring, and links in half the
  # time. ThreadSanitizer keeps the default, as its memory layout expects.
  if(NOT PELVONAR_SANITIZE STREQUAL "thread")
    target_link_options(${name} PRIVATE -no-pie)
  endif()
  # The discovered tests take one label: a list would be split into property
  # names on its way through the generated file. ctest -L matches by regex, so
  # "foundation-tsan" is found by both -L foundation and -L tsan.
  list(JOIN A_LABELS "-" _labels)
  # One ctest test per GoogleTest suite, found when the program is built; a program not built
  # (a partial build) shows as one placeholder test that fails.
  set(_suites ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  add_custom_command(TARGET ${name} POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:${name}> -DOUT=${_suites}
                             "-DLABELS=${_labels}" -DWORKDIR=${CMAKE_CURRENT_BINARY_DIR}
                             -P ${PROJECT_SOURCE_DIR}/cmake/gtest_suites.cmake
                     VERBATIM)
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/gtest_suites.cmake)
  set(_include ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(WRITE ${_include}
       "if(EXISTS [=[${_suites}]=])\n"
       "  include([=[${_suites}]=])\n"
       "else()\n"
       "  add_test([=[${name}_NOT_BUILT]=] [=[${name}_NOT_BUILT]=])\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_include})
  add_dependencies(pelvonar_check ${name})
  if(NOT _labels MATCHES "${PELVONAR_UNIT_LABELS_EXCLUDED}")
    add_dependencies(pelvonar_unit_check ${name})
  endif()
endfunction()

# pelvonar_test_paths(TARGET NAME VALUE [NAME VALUE ...])
# Gives a test program the paths of tests/support/test_paths.h (HostExe, Bundle, Preset,
# PresetsDir, ResourcesDir, StorageCorpus; generator expressions allowed) through one small
# generated source, so that its other sources compile the same wherever the checkout lies.
function(pelvonar_test_paths target)
  if(NOT TARGET ${target})
    return()
  endif()
  set(_body "#include \"support/test_paths.h\"\n\nnamespace ZADRIX::test::paths\n{\n")
  set(_args ${ARGN})
  while(_args)
    list(POP_FRONT _args _name _value)
    string(APPEND _body "const char* const ${_name} = \"${_value}\";\n")
  endwhile()
  string(APPEND _body "} // namespace ZADRIX::test::paths\n")
  set(_source ${CMAKE_CURRENT_BINARY_DIR}/${target}_paths.cpp)
  file(GENERATE OUTPUT ${_source} CONTENT "${_body}")
  target_sources(${target} PRIVATE ${_source})
  set_source_files_properties(${_source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# pelvonar_add_fuzzer(NAME SOURCES ... [DEPS ...] [CORPUS dir] [SEED_SOURCES ... [SEED_ARGS ...]] [NO_UNITY ...]
#                     [NO_ENTROPIC])
# A libFuzzer target, built only with PELVONAR_FUZZ. Its one ctest test runs it twice within
# PELVONAR_FUZZ_SECONDS: three quarters of the time on the seed corpus as libFuzzer
# grows its inputs, the last quarter with -len_control=0, so that inputs as large as
# the largest seed come at once and faults that need size (a cost that grows faster
# than the input, a limit) are within reach. SEED_SOURCES make a program that writes
# large seeds into the folder it is given (followed by SEED_ARGS); it runs at build
# time and its seeds join only that second run, so no multi-megabyte file is committed.
# NO_ENTROPIC runs libFuzzer without its entropic schedule, for a target that covers much of the
# instrument: that schedule updates a frequency table for every feature of every run, and there it
# took a fifth to two fifths of the time, inputs a run of a few seconds never tries. In a small
# target it costs next to nothing, and its choice of inputs is the better one to keep.
function(pelvonar_add_fuzzer name)
  cmake_parse_arguments(A "NO_ENTROPIC" "CORPUS" "SOURCES;DEPS;SEED_SOURCES;SEED_ARGS;NO_UNITY" ${ARGN})
  if(NOT PELVONAR_FUZZ)
    return()
  endif()
  add_executable(${name} ${A_SOURCES} ${PELVONAR_SANITIZER_DEFAULTS})
  pelvonar_unity(${name} NO_UNITY ${A_NO_UNITY})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer -no-pie)
  add_dependencies(pelvonar_check ${name})

  set(_corpus_args)
  set(_large_args)
  if(A_CORPUS)
    set(_work ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
    set(_large_work ${CMAKE_CURRENT_BINARY_DIR}/${name}_large_corpus)
    file(MAKE_DIRECTORY ${_work} ${_large_work})
    set(_corpus_args ${_work} ${A_CORPUS})
    set(_large_args ${_large_work} ${A_CORPUS})
  endif()
  if(A_SEED_SOURCES)
    set(_seeds ${CMAKE_CURRENT_BINARY_DIR}/${name}_seeds)
    add_executable(${name}_seed_writer ${A_SEED_SOURCES})
    target_include_directories(${name}_seed_writer PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name}_seed_writer PRIVATE ${A_DEPS})
    add_custom_command(OUTPUT ${_seeds}.written
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${_seeds}
                       COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
                               $<TARGET_FILE:${name}_seed_writer> ${_seeds} ${A_SEED_ARGS}
                       COMMAND ${CMAKE_COMMAND} -E touch ${_seeds}.written
                       DEPENDS ${name}_seed_writer
                       COMMENT "Writing the large seeds of ${name}")
    add_custom_target(${name}_seeds DEPENDS ${_seeds}.written)
    add_dependencies(${name} ${name}_seeds)
    list(APPEND _large_args ${_seeds})
  endif()

  # max_total_time=0 would mean no limit: each run gets at least a second.
  math(EXPR _large_seconds "${PELVONAR_FUZZ_SECONDS} / 4")
  if(_large_seconds LESS 1)
    set(_large_seconds 1)
  endif()
  math(EXPR _seconds "${PELVONAR_FUZZ_SECONDS} - ${_large_seconds}")
  if(_seconds LESS 1)
    set(_seconds 1)
  endif()
  set(_entropic ON)
  if(A_NO_ENTROPIC)
    set(_entropic OFF)
  endif()
  # Both runs are one test, so that ctest counts fuzz targets.
  list(JOIN _corpus_args "|" _corpus_joined)
  list(JOIN _large_args "|" _large_joined)
  add_test(NAME ${name}
           COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:${name}> -DSECONDS=${_seconds}
                   -DLARGE_SECONDS=${_large_seconds} "-DCORPUS=${_corpus_joined}" "-DLARGE=${_large_joined}"
                   -DENTROPIC=${_entropic}
                   -P ${PROJECT_SOURCE_DIR}/cmake/run_fuzzer.cmake)
  set_tests_properties(${name} PROPERTIES LABELS fuzz)
endfunction()

# pelvonar_add_bench(NAME SOURCES ... [DEPS ...] [NO_UNITY ...])
# A Google Benchmark program. ctest runs it once, briefly, only to prove it runs (with
# PELVONAR_BENCH_CHECK set in its environment, a measurement of a fixed number of rounds takes
# one); figures come from running it by hand (scripts/bench.sh).
function(pelvonar_add_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;NO_UNITY" ${ARGN})
  if(NOT PELVONAR_BUILD_BENCH OR PELVONAR_FUZZ OR PELVONAR_SANITIZE STREQUAL "thread")
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  pelvonar_unity(${name} NO_UNITY ${A_NO_UNITY})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/bench ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark Threads::Threads)
  if(PELVONAR_BUILD_TESTS)
    add_test(NAME ${name}_runs COMMAND ${name} --benchmark_min_time=0.001 --benchmark_repetitions=1)
    set_tests_properties(${name}_runs PROPERTIES LABELS bench ENVIRONMENT PELVONAR_BENCH_CHECK=1)
  endif()
  add_dependencies(pelvonar_check ${name})
  add_dependencies(pelvonar_bench_check ${name})
endfunction()
