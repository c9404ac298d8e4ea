#!/usr/bin/env bash
# Installs what is missing, builds, and starts Vantle Agent.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
exec "${VANTLE_BUILD_DIR:-build}/src/app/vantle-agent" "$@"
