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
scripts/install-deps.sh
scripts/build.sh
build=$(cd "${KORVAN_BUILD_DIR:-build}" && pwd)
# CPack stages the installation in a folder of its own, removed afterwards.
staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$staging"
mv "$staging"/korvan-velunta_*.deb "$out"/
ls "$out"/korvan-velunta_*.deb
