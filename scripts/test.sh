#!/usr/bin/env bash
# Builds and runs every test: the unit and host-driven tests under ASan+UBSan,
# the unit tests again on the optimised build users get, the thread stress tests
# under TSan, and the fuzz targets for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --test
# Half as many jobs as cores: on the machines we measured, every two cores share one's worth of
# throughput (links and test runs took twice the CPU time at as many jobs as cores, in the same wall
# time). PELVONAR_JOBS overrides.
jobs=${PELVONAR_JOBS:-$(( ($(nproc) + 1) / 2 ))}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
# The compiler cache keys its entries on paths relative to the checkout, so a fresh clone
# elsewhere (as CI makes) reuses what an earlier run compiled.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
# Line tables are all a sanitizer's report needs to name functions and lines;
# full debug info makes these builds much larger on disk and slower to link. The sanitizer
# build is optimised lightly: inlining removes most of the checks' per-site data, which halves
# the programs' size, and the tests run faster, with every check still in place.
line_tables=("-DCMAKE_C_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1"
             "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
             "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
# PELVONAR_UNITY=ON compiles each target's sources in batches: on a fresh machine (an empty
# compiler cache) the builds take about a third less CPU. It stays off by default because the
# batch files CMake writes name their sources by absolute path, so a clone in another folder
# (as CI makes) would miss the cache for every batch.
unity=("-DPELVONAR_UNITY=${PELVONAR_UNITY:-OFF}")

# Each stage's wall time and the CPU time (user + system) of everything it ran, so
# a slow CI run shows where its time went.
tick=$(getconf CLK_TCK)
stages=()
stage_name=""
children_cpu() { awk '{ print $16 + $17 }' "/proc/$$/stat"; }
stage() {
  local now cpu
  now=$(date +%s)
  cpu=$(children_cpu)
  if [[ -n "$stage_name" ]]; then
    stages+=("$(printf '%-34s %5d s wall %6d s CPU' "$stage_name" $((now - stage_wall)) \
                  $(((cpu - stage_cpu) / tick)))")
    echo "-- ${stages[-1]}"
  fi
  stage_name=$1
  stage_wall=$now
  stage_cpu=$cpu
  [[ -n "$stage_name" ]] && echo "== $stage_name"
  return 0
}

stage "layer table (includes between areas)"
scripts/check-deps.py || status=1

stage "unit and host tests (ASan + UBSan)"
# The benchmark programs are built and run once by the Release stage, where their figures mean
# something; the sanitizer builds leave them out.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELVONAR_SANITIZE=address \
      -DPELVONAR_BUILD_BENCH=OFF "${line_tables[@]}" "${unity[@]}"
cmake --build build-test -j "$jobs"
(cd build-test && ctest --output-on-failure -j "$jobs" --timeout 600) || status=1

stage "unit tests on the shipped build (Release)"
# Faults that only optimised code shows (vectorised loops, contracted arithmetic) fail
# here. The host-driven and X11 tests ran above and are not repeated (their placeholders are
# left out too). The bundle and the host are built: Ardour's session render needs a bundle
# without a sanitizer. The benchmark programs are built here and each runs once, briefly, to
# prove it still runs.
cmake -S . -B build-release-test -G Ninja -DCMAKE_BUILD_TYPE=Release "${unity[@]}"
cmake --build build-release-test -j "$jobs" --target pelvonar_unit_check pelvonar_bench_check
(cd build-release-test &&
   ctest --output-on-failure -j "$jobs" --timeout 600 -LE 'x11|host|layers' -E '_NOT_BUILT$') || status=1

stage "thread stress tests (TSan)"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELVONAR_SANITIZE=thread \
      -DPELVONAR_BUILD_BENCH=OFF "${line_tables[@]}" "${unity[@]}"
cmake --build build-tsan -j "$jobs" --target pelvonar_check
(cd build-tsan && ctest --output-on-failure -j "$jobs" -L tsan --no-tests=ignore) || status=1

# Ten seconds a target keep the whole run within a two-core machine's budget; for a longer
# campaign set PELVONAR_FUZZ_SECONDS (the corpus grows in build-fuzz and is kept between runs).
stage "fuzz targets (libFuzzer, ${PELVONAR_FUZZ_SECONDS:-10} s each)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DPELVONAR_FUZZ=ON -DPELVONAR_BUILD_BENCH=OFF -DPELVONAR_FUZZ_SECONDS="${PELVONAR_FUZZ_SECONDS:-10}" \
      "${line_tables[@]}" "${unity[@]}"
cmake --build build-fuzz -j "$jobs" --target pelvonar_check
(cd build-fuzz && ctest --output-on-failure -j "$jobs" -L fuzz --no-tests=ignore) || status=1

stage ""
echo "== times (on $(nproc) cores, $jobs jobs)"
printf '%s\n' "${stages[@]}"
echo "total CPU: $(($(children_cpu) / tick)) s"
exit $status
