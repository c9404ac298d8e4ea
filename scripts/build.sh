#!/usr/bin/env bash
# Configures and builds into build/ (or $VANTLE_BUILD_DIR) with Ninja.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${VANTLE_BUILD_DIR:-build}
JOBS=${VANTLE_JOBS:-$(nproc)}
# Paths relative to the checkout let every checkout share one compiler cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
if [[ ! -f "$BUILD_DIR/build.ninja" ]]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
fi
cmake --build "$BUILD_DIR" -j "$JOBS"
