#!/usr/bin/env bash
# Starts the program as a user does, in a home folder of its own, lets it reach
# its event loop and quit by itself, and fails on a crash, a non-zero exit or
# a start that never got as far as the application.
# Usage: app-starts-and-quits.sh <vantle-agent> <resources folder>
set -uo pipefail
program=$1 resources=$2
home=$(mktemp -d /tmp/vantle-app-start-XXXXXX)
trap 'rm -rf "$home"' EXIT
mkdir -p -m 700 "$home/run"
# The virtual display when there is one (scripts/test.sh), else offscreen.
platform=offscreen
[[ -n ${DISPLAY:-} ]] && platform=xcb
log=$home/output.log
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
  XDG_RUNTIME_DIR=$home/run QT_QPA_PLATFORM=$platform VANTLE_QUIT_AFTER_MS=1500 \
  VANTLE_RESOURCES_DIR=$resources QTWEBENGINE_DISABLE_SANDBOX=1 \
  "$program" >"$log" 2>&1
code=$?
cat "$log"
if ((code != 0)); then
  echo "app-starts-and-quits: the program ended with status $code" >&2
  exit 1
fi
if ! grep -q "VantleAgentApp initializing" "$log"; then
  echo "app-starts-and-quits: the program never started its application" >&2
  exit 1
fi
echo "app-starts-and-quits: started on $platform and quit cleanly"
