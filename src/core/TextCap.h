#pragma once

#include <QString>

// Text from a file, a runtime request or a server kept to a size where it is
// read, so that nothing after it (layout, wrapping, a notification) works
// on megabytes.
namespace TextCap {

// The first `maxChars` UTF-16 units of `text`, never cutting a character
// written as a surrogate pair in two.
QString left(const QString &text, qsizetype maxChars);
// The same with "…" in place of what was cut.
QString leftWithEllipsis(const QString &text, qsizetype maxChars);
// Without white space or blank lines at either end, and every run of blank
// lines inside made one: padding cannot push the words out of view. Any line
// break counts (CR LF as one), and a line of only white space is blank.
QString blankLinesTightened(const QString &text);

} // namespace TextCap
