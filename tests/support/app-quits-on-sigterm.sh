#!/usr/bin/env bash
# Starts the program as a user does, waits until its window is active (the
# crash sentinel is written), ends it with SIGTERM as a desktop logout does,
# and starts it again: the first run must end with status 0 and remove its
# sentinel, and the second must not find a crash to report.
# Usage: app-quits-on-sigterm.sh <vantle-agent> <resources folder>
set -uo pipefail
program=$1 resources=$2
home=$(mktemp -d /tmp/vantle-app-sigterm-XXXXXX)
trap 'kill -KILL "${pid:-}" 2>/dev/null; rm -rf "$home"' EXIT
mkdir -p -m 700 "$home/run"
platform=offscreen
[[ -n ${DISPLAY:-} ]] && platform=xcb
# Replaces the calling (sub)shell, so that $! is the program itself.
start() {
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
    XDG_RUNTIME_DIR=$home/run QT_QPA_PLATFORM=$platform VANTLE_RESOURCES_DIR=$resources \
    QTWEBENGINE_DISABLE_SANDBOX=1 exec "$@"
}
fail() {
  cat "$home"/run-*.log
  echo "app-quits-on-sigterm: $*" >&2
  exit 1
}
sentinel() { find "$home/.local/share" -name crash.sentinel 2>/dev/null | grep -q .; }
pending() { find "$home/.local/share" -name crash.pending.json 2>/dev/null | grep -q .; }

start "$program" >"$home/run-1.log" 2>&1 &
pid=$!
# The window becomes active shortly after it shows; the test's own timeout bounds the wait.
until sentinel; do
  kill -0 "$pid" 2>/dev/null || fail "the program ended before its window became active"
  sleep 0.1
done
kill -TERM "$pid"
wait "$pid"
code=$?
pid=
((code == 0)) || fail "SIGTERM ended the program with status $code"
sentinel && fail "SIGTERM left the crash sentinel behind"
grep -q "Quitting on signal" "$home/run-1.log" || fail "the program did not quit through its event loop"

(start env VANTLE_QUIT_AFTER_MS=1500 "$program") >"$home/run-2.log" 2>&1
code=$?
((code == 0)) || fail "the second start ended with status $code"
pending && fail "the second start reports a crash"
echo "app-quits-on-sigterm: SIGTERM quit cleanly and the next start found no crash"
