#!/usr/bin/env bash
# Configures and builds into build/ (or $VANTLE_BUILD_DIR) with Ninja.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${VANTLE_BUILD_DIR:-build}
JOBS=${VANTLE_JOBS:-$(nproc)}
# Paths relative to the checkout let every checkout share one compiler cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
# What ccache needs to cache objects built against precompiled headers.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
# The build type: VANTLE_BUILD_TYPE if set, else CI (cheap to build, see
# CMakeLists.txt) when CI=true, else RelWithDebInfo for a new build folder.
TYPE=${VANTLE_BUILD_TYPE:-}
if [[ -z $TYPE && ${CI:-} == true ]]; then
  TYPE=CI
fi
if [[ ! -f "$BUILD_DIR/build.ninja" ]]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${TYPE:-RelWithDebInfo}" "$@"
elif [[ -n $TYPE && $(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$BUILD_DIR/CMakeCache.txt") != "$TYPE" ]]; then
  cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE="$TYPE"
fi
cmake --build "$BUILD_DIR" -j "$JOBS"
