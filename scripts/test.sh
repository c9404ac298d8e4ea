#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test inside a virtual
# display and a private D-Bus session with an unlocked keyring, under a
# temporary HOME, so that no test touches the real user's files.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD_DIR=${VANTLE_BUILD_DIR:-build}

scripts/install-deps.sh
scripts/build.sh

# Build first, then move HOME: ccache and the like keep their own folders.
TEST_HOME=$(mktemp -d /tmp/vantle-ci-home-XXXXXX)
trap 'rm -rf "$TEST_HOME"' EXIT
export HOME=$TEST_HOME
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
export XDG_RUNTIME_DIR=$HOME/run
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
export QTWEBENGINE_DISABLE_SANDBOX=1   # tests run as root in CI
export QT_LOGGING_RULES="qt.webenginecontext=false"
unset DBUS_SESSION_BUS_ADDRESS

JOBS=${VANTLE_TEST_JOBS:-$(nproc)}
xvfb-run -a -s "-screen 0 1600x1200x24" dbus-run-session -- bash -c '
  set -euo pipefail
  echo -n vantle-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
  ctest --test-dir "$1" --output-on-failure -j "$2" "${@:3}"
' _ "$ROOT/$BUILD_DIR" "$JOBS" "$@"
