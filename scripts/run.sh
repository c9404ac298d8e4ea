#!/usr/bin/env bash
# Installs what is missing, builds, and starts Vantle Agent.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
BIN=${VANTLE_BUILD_DIR:-build}/src/app/vantle-agent
scripts/install-desktop-entry.sh "$BIN"
exec "$BIN" "$@"

