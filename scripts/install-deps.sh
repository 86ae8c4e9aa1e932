#!/usr/bin/env bash
# Installs the Debian 12 packages the instrument needs to build and run.
# With --test it also installs what the test suite needs (Xvfb, clang for the
# fuzzers, Ardour (its VST3 scanner, and ardour7-lua for the session render),
# ImageMagick for screenshots, Python for the session render and the
# layer check, ccache for the repeated builds, lld for the links).
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

build_pkgs=(
  cmake ninja-build pkg-config g++ git
  juce-modules-source-data
  libx11-dev libxext-dev libxrandr-dev libcairo2-dev libfreetype-dev libharfbuzz-dev librsvg2-dev
  libkissfft-dev librubberband-dev libicu-dev libssl-dev libflac-dev
  fonts-roboto fonts-comfortaa
  libgtest-dev libgmock-dev libbenchmark-dev
)
test_pkgs=(
  xvfb xauth x11-apps imagemagick python3
  clang libclang-rt-14-dev
  ardour            # ardour-vst3-scanner and ardour7-lua
  ccache            # the test run builds four variants; a later run recompiles only what changed
  lld               # links the test programs in a third of the time
)

pkgs=("${build_pkgs[@]}")
if [[ "${1:-}" == "--test" ]]; then
  pkgs+=("${test_pkgs[@]}")
fi

missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [[ ${#missing[@]} -eq 0 ]]; then
  echo "install-deps: all ${#pkgs[@]} packages are installed"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  echo "install-deps: need root to install packages. Run as root, or install sudo, or run:" >&2
  echo "  apt-get install --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
