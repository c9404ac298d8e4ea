#!/usr/bin/env bash
# Measures a clean CI run the way a small CI machine does it: a fresh clone of
# this checkout's HEAD (uncommitted changes are not part of it), an empty
# compiler cache and two cores (taskset -c 0,1), running what `.ci/run` runs
# (scripts/test.sh) in its steps, with no CI variable: a newcomer's run.
# Prints the wall-clock and processor time of each phase:
#   install        scripts/install-deps.sh (packages, the pinned web vendor files)
#   configure      cmake, as scripts/build.sh runs it
#   third-party    the vendored libraries (target vantle_third_party)
#   include check  every file compiled on its own (target vantle_include_check)
#   our code       the rest of scripts/build.sh
#   tests          scripts/test.sh with everything built
# Usage: scripts/measure-clean-build.sh [--keep]
#   VANTLE_MEASURE_CPUS  the cores to use (default 0,1)
#   --keep               keep the clone, build and logs (the folder is printed)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
CPUS=${VANTLE_MEASURE_CPUS:-0,1}
KEEP=false
[[ ${1:-} == --keep ]] && KEEP=true

WORK=$(mktemp -d /tmp/vantle-measure-XXXXXX)
if [[ $KEEP == false ]]; then
  trap 'rm -rf "$WORK"' EXIT
fi
git clone -q --no-hardlinks "$ROOT" "$WORK/src"
cd "$WORK/src"

unset CI
export CCACHE_DIR=$WORK/ccache   # empty: nothing is reused from earlier builds
export VANTLE_BUILD_DIR=build
unset VANTLE_JOBS VANTLE_TEST_JOBS   # both scripts take nproc, which taskset limits
# The same compiler cache settings scripts/build.sh uses.
export CCACHE_BASEDIR=$PWD
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime

NAMES=()
MILLIS=()
CPU_SECONDS=()
# The processor time (user and system, of every child) tells what a phase
# costs when other work on the machine stretched its wall-clock time.
TIMEFORMAT='%U %S'
phase() {
  local name=$1 log="$WORK/${1// /-}.log" start end failed=false
  shift
  echo "measure: $name ..." >&2
  start=$(date +%s%N)
  { time taskset -c "$CPUS" "$@" >"$log" 2>&1 || failed=true; } 2>"$log.cpu"
  if [[ $failed == true ]]; then
    echo "measure: $name failed; the end of $log:" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
  end=$(date +%s%N)
  NAMES+=("$name")
  MILLIS+=($(((end - start) / 1000000)))
  CPU_SECONDS+=($(awk '{ printf "%d", $1 + $2 }' "$log.cpu"))
}

phase install scripts/install-deps.sh
phase configure cmake -S . -B build -G Ninja
phase third-party cmake --build build --target vantle_third_party
phase "include check" cmake --build build --target vantle_include_check
phase "our code" scripts/build.sh
phase tests scripts/test.sh

mmss() { printf '%d:%02d.%d' $(($1 / 60000)) $(($1 / 1000 % 60)) $(($1 / 100 % 10)); }
total=0
echo
echo "Clean run of $(git rev-parse --short HEAD) on cores $CPUS ($(taskset -c "$CPUS" nproc) of $(nproc)), empty compiler cache"
printf '%-14s %9s %12s\n' phase "min:s" "cpu min:s"
cpu_total=0
for i in "${!NAMES[@]}"; do
  printf '%-14s %9s %12s\n' "${NAMES[$i]}" "$(mmss "${MILLIS[$i]}")" "$(mmss $((CPU_SECONDS[i] * 1000)))"
  total=$((total + MILLIS[i]))
  cpu_total=$((cpu_total + CPU_SECONDS[i]))
done
printf '%-14s %9s %12s\n' total "$(mmss "$total")" "$(mmss $((cpu_total * 1000)))"
echo "ctest: $(grep -E 'tests passed|tests failed' "$WORK/tests.log" | tail -n 1)"
if [[ $KEEP == true ]]; then
  echo "clone, build and logs: $WORK"
fi
