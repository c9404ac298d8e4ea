#!/usr/bin/env bash
# Lists every SVG under resources/symbols in src/chrome/symbols.qrc, sorted,
# and the app logo under /brand.
set -euo pipefail
cd "$(dirname "$0")/.."
{
  echo '<!DOCTYPE RCC>'
  echo '<RCC version="1.0">'
  echo '  <qresource prefix="/symbols">'
  for f in $(cd resources/symbols && ls *.svg | LC_ALL=C sort); do
    echo "    <file alias=\"$f\">../../resources/symbols/$f</file>"
  done
  echo '  </qresource>'
  echo '  <qresource prefix="/brand">'
  echo '    <file alias="AppLogo.svg">../../resources/brand/AppLogo.svg</file>'
  echo '  </qresource>'
  echo '</RCC>'
} > src/chrome/symbols.qrc
