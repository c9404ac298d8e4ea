#!/bin/sh
# Compiler launcher of the include check: compiles one file for its errors
# only, then leaves its object path behind as a stamp, so that Ninja checks
# the file again only when it or a header it includes changes.
out=
prev=
for arg in "$@"; do
  [ "$prev" = "-o" ] && out=$arg
  prev=$arg
done
"$@" -fsyntax-only -w && : >"$out"
