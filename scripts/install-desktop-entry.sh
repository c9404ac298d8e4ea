#!/usr/bin/env bash
# Registers the program with the desktop: a .desktop file for the built
# executable that also handles "vantleagent:" links and notebook files.
# Usage: install-desktop-entry.sh <path to vantle-agent>
set -euo pipefail
cd "$(dirname "$0")/.."
EXEC=$(realpath "$1")
APPS=${XDG_DATA_HOME:-$HOME/.local/share}/applications
mkdir -p "$APPS"
# The logo as the theme icon the entry names.
ICONS=${XDG_DATA_HOME:-$HOME/.local/share}/icons/hicolor/scalable/apps
mkdir -p "$ICONS"
cp resources/brand/AppLogo.svg "$ICONS/vantle-agent.svg"
# The path is quoted for the Exec key's rules (spaces and quotes in the path).
QUOTED=$(printf '%s' "$EXEC" | sed -e 's/[\\"`$]/\\\\&/g')
sed -e "s|@EXEC@|\"${QUOTED//|/\\|}\"|" resources/vantle-agent.desktop.in > "$APPS/vantle-agent.desktop.tmp"
mv "$APPS/vantle-agent.desktop.tmp" "$APPS/vantle-agent.desktop"
if command -v update-desktop-database >/dev/null; then
  update-desktop-database -q "$APPS" || true
fi
if command -v xdg-mime >/dev/null; then
  xdg-mime default vantle-agent.desktop x-scheme-handler/vantleagent || true
fi
