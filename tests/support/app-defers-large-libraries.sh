#!/usr/bin/env bash
# Fails when the program links a library whose code it loads only on first use
# (src/modules): every library the executable names is loaded and relocated at
# each start.
# Usage: app-defers-large-libraries.sh <vantle-agent>
set -uo pipefail
program=$1
needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
status=0
for library in libpoppler libtesseract liblept libheif libgomp; do
  if grep -q "^$library" <<<"$needed"; then
    echo "app-defers-large-libraries: $program links $library, which belongs in a module" >&2
    status=1
  fi
done
((status == 0)) && echo "app-defers-large-libraries: none of the deferred libraries is linked"
exit $status
