#!/usr/bin/env bash
# Builds and makes the Debian package korvan-velunta_<version>_<arch>.deb (CPack) in KLASÖR,
# build/ by default; `sudo apt install ./korvan-velunta_*.deb` installs it with what it needs.
#
#   scripts/package.sh [KLASÖR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cd "$root"
# KORVAN_PACKAGE_BUILT=1 packages the build as it stands (the package test, run by CTest
# while other tests use that build, must not reconfigure it).
if [ "${KORVAN_PACKAGE_BUILT:-0}" != 1 ]; then
  scripts/install-deps.sh
  scripts/build.sh
fi
build=$(cd "${KORVAN_BUILD_DIR:-build}" && pwd)
# CPack stages the installation in a folder of its own, removed afterwards.
staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$staging"
mv "$staging"/korvan-velunta_*.deb "$out"/
ls "$out"/korvan-velunta_*.deb
