#!/usr/bin/env bash
# Configures (once) and builds into build/ (or the folder KORVAN_BUILD_DIR names).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${KORVAN_BUILD_DIR:-build}
if [ ! -f "$build/build.ninja" ]; then
  launcher=()
  # A compiler cache, where the machine has one, makes rebuilds of other clones cheap.
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}"
fi
cmake --build "$build" -j "$(nproc)"
