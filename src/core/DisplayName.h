#pragma once

#include <QString>

// File names as the program shows them. A name from a cloned project can hold
// line breaks, control characters or bidirectional controls that reorder what
// follows (a right-to-left override makes "txt.exe" look like "exe.txt"):
// those are shown as visible escapes ("\n", "\u{202E}") so that what the user
// reads is the name that is there. Everything else (emoji joiners, accents,
// any script) stays as it is.
namespace DisplayName {

QString shown(const QString &name);
// True when shown() would change the name.
bool needsEscaping(const QString &name);

} // namespace DisplayName
