#pragma once

#include <QString>

// Text from a server, a file or a project shown inside a sentence or on one
// line. Line breaks, control characters and invisible formatting characters
// (bidirectional overrides, zero-width marks) are written out as escapes, and
// a long text is cut in its middle, so it can neither push what follows it
// out of view nor disguise what it says.
namespace OneLineText {

// "\n", "\r" and "\t" as such; every other control, format or line and
// paragraph separator character as "\u{XXXX}".
QString escaped(const QString &text);
// The same for the characters `mustEscape` picks.
QString escaped(const QString &text, bool (*mustEscape)(char32_t));
// One character as such an escape, whatever it is.
QString escapedCharacter(char32_t c);
// The escaped text, cut to at most maxChars characters with "…" in place of
// its middle when longer.
QString shown(const QString &text, qsizetype maxChars);

} // namespace OneLineText
