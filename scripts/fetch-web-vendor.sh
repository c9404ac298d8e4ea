#!/usr/bin/env bash
# Places the pinned browser build of Babel in resources/WebVendor/, from the
# npm registry (Debian's node-babel7-standalone is built for Node and does not
# run in a page). React and ReactDOM come from Debian's node-react and
# node-react-dom. Idempotent.
set -euo pipefail
cd "$(dirname "$0")/.."
BABEL_VERSION=7.26.10
# The registry's integrity of that tarball: a download that differs is not used.
BABEL_INTEGRITY="sha512-AYXK0hLWfEaK9WAePJqs30qro09a8w7X3YZzjukqtLXreE7xBZYdi5EMrP87T4UrVqmQ9tIX6L6SeTu5LDh3zw=="
TARGET=resources/WebVendor
STAMP=$TARGET/.babel-$BABEL_VERSION
if [[ -f $STAMP && -f $TARGET/babel.min.js ]]; then
  exit 0
fi
if ! command -v npm >/dev/null; then
  # Debian's npm; a Node.js install that brings its own npm is used as it is.
  SUDO=""; if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q -o DPkg::Lock::Timeout=600 npm \
    || { echo "fetch-web-vendor: npm unavailable; continuing without Babel" >&2; exit 0; }
fi
mkdir -p "$TARGET"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
# Without the registry the app still runs; pages that load Babel then lack it.
if ! (cd "$WORK" && npm pack --silent "@babel/standalone@$BABEL_VERSION" >/dev/null); then
  echo "fetch-web-vendor: could not fetch @babel/standalone@$BABEL_VERSION; continuing without it" >&2
  exit 0
fi
TARBALL="$WORK"/babel-standalone-$BABEL_VERSION.tgz
ACTUAL="sha512-$(openssl dgst -sha512 -binary "$TARBALL" | base64 -w0)"
if [[ $ACTUAL != "$BABEL_INTEGRITY" ]]; then
  echo "fetch-web-vendor: @babel/standalone@$BABEL_VERSION does not match its pinned integrity; not using it" >&2
  exit 0
fi
tar -xzf "$TARBALL" -C "$WORK" package/babel.min.js
mv "$WORK"/package/babel.min.js "$TARGET/babel.min.js"
rm -f "$TARGET"/.babel-*
touch "$STAMP"
echo "fetch-web-vendor: Babel $BABEL_VERSION in $TARGET"
