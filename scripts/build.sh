#!/usr/bin/env bash
# Configures and builds into build/ (or $VANTLE_BUILD_DIR) with Ninja: the
# same optimised build for running, testing and CI (see CMakeLists.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${VANTLE_BUILD_DIR:-build}
JOBS=${VANTLE_JOBS:-$(nproc)}
# Paths relative to the checkout let every checkout share one compiler cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
# What ccache needs to cache objects built against precompiled headers.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
if [[ ! -f "$BUILD_DIR/build.ninja" ]]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja "$@"
elif (($#)); then
  cmake -S . -B "$BUILD_DIR" "$@"
fi
cmake --build "$BUILD_DIR" -j "$JOBS"
