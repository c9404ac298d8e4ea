#!/usr/bin/env bash
# Places the pinned browser builds of Babel and Mermaid in resources/WebVendor/,
# from the npm registry (Debian's node-babel7-standalone is built for Node and
# does not run in a page; Debian has no Mermaid). React and ReactDOM come from
# Debian's node-react and node-react-dom. Idempotent; without npm or the
# registry the app still runs, and pages that load a missing library lack it.
set -euo pipefail
cd "$(dirname "$0")/.."
TARGET=resources/WebVendor

# fetch <package> <version> <sha512 integrity of the tarball> <file in the package> <name in $TARGET>
fetch() {
  local package=$1 version=$2 integrity=$3 inner=$4 name=$5
  local stamp="$TARGET/.${name%%.*}-$version"
  if [[ -f $stamp && -f $TARGET/$name ]]; then
    return 0
  fi
  if ! command -v npm >/dev/null; then
    # Debian's npm; a Node.js install that brings its own npm is used as it is.
    local sudo=""; if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q -o DPkg::Lock::Timeout=600 npm \
      || { echo "fetch-web-vendor: npm unavailable; continuing without $package" >&2; return 0; }
  fi
  mkdir -p "$TARGET"
  local work
  work=$(mktemp -d)
  if ! (cd "$work" && npm pack --silent "$package@$version" >/dev/null); then
    echo "fetch-web-vendor: could not fetch $package@$version; continuing without it" >&2
    rm -rf "$work"; return 0
  fi
  local tarball
  tarball=$(ls "$work"/*.tgz)
  local actual
  actual="sha512-$(openssl dgst -sha512 -binary "$tarball" | base64 -w0)"
  # The registry's integrity of that tarball: a download that differs is not used.
  if [[ $actual != "$integrity" ]]; then
    echo "fetch-web-vendor: $package@$version does not match its pinned integrity; not using it" >&2
    rm -rf "$work"; return 0
  fi
  tar -xzf "$tarball" -C "$work" "package/$inner"
  mv "$work/package/$inner" "$TARGET/$name"
  rm -f "$TARGET/.${name%%.*}"-*
  touch "$stamp"
  rm -rf "$work"
  echo "fetch-web-vendor: $package $version in $TARGET/$name"
}

fetch @babel/standalone 7.26.10 \
  "sha512-AYXK0hLWfEaK9WAePJqs30qro09a8w7X3YZzjukqtLXreE7xBZYdi5EMrP87T4UrVqmQ9tIX6L6SeTu5LDh3zw==" \
  babel.min.js babel.min.js
# The newest Mermaid that draws its diagrams in Qt WebEngine 6.4 (Chromium 102).
fetch mermaid 12.4.1 \
  "sha512-8uCLCSeow+N6CrNzAB54lbNFipC1DOPXZeOTeSlfvJaNUohg0A9eebmJNxs4Ik/OyEDqmF2thvyCzkwkmNnTtg==" \
  dist/mermaid.min.js mermaid.min.js
