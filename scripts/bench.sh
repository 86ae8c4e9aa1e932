#!/usr/bin/env bash
# Builds the benchmark programs in Release and runs each one.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELVONAR_BUILD_TESTS=OFF
cmake --build build-bench -j "$(nproc)"
echo "cores: $(nproc)"
for b in $(find build-bench/bench -maxdepth 2 -type f -executable -name 'bench_*' | sort); do
  echo "== $b"
  "$b" "$@"
done
