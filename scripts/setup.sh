#!/usr/bin/env bash
# One command on a fresh Debian 12 machine: install the packages, build the
# instrument, install the bundle into ~/.vst3 and play a kick through it in our
# own host into kick.wav.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DPELVONAR_BUILD_TESTS=OFF -DPELVONAR_BUILD_BENCH=OFF
cmake --build build-release

bundle=build-release/Pelvonar.vst3
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Pelvonar.vst3.new"
cp -r "$bundle" "$HOME/.vst3/Pelvonar.vst3.new"
rm -rf "$HOME/.vst3/Pelvonar.vst3"
mv "$HOME/.vst3/Pelvonar.vst3.new" "$HOME/.vst3/Pelvonar.vst3"
echo "setup: installed $HOME/.vst3/Pelvonar.vst3"

build-release/tools/pelvonar-host render "$HOME/.vst3/Pelvonar.vst3" --out kick.wav \
  --rate 48000 --block 256 --notes "0:36:127:0.5"
