#pragma once

#include <QString>

// Blanks as the marker lines and the usage lines count them: tabs and every
// Unicode space separator. Line breaks are not blanks.
namespace TextBlanks {

bool isBlank(QChar c);
QString trimmed(const QString &text);
// Nothing but blanks, or nothing at all.
bool isAllBlank(const QString &text);

// Only spaces and tabs, as the console's words and the settings forms read
// their input: other space separators stay.
QString trimmedSpacesAndTabs(const QString &text);
bool isAllSpacesAndTabs(const QString &text);

} // namespace TextBlanks
