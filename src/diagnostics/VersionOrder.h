#pragma once

#include <QString>

// Whether a published version is newer than another. The texts are compared
// whole, from the left, neither split nor trimmed: where both hold a run of
// decimal digits at the same place the runs compare by value (10 after 9),
// at any length; every other character compares by its code; when all that
// was compared is equal, the longer text is the greater. Equal texts are not
// newer.
bool isNewerVersion(const QString &published, const QString &installed);
