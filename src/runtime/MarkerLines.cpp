/*
 * Recognises a marker line by trimming blanks from both ends, testing for the marker as a prefix,
 * and trimming what follows it.
 */
#include "runtime/MarkerLines.h"

#include "core/TextBlanks.h"

bool MarkerLines::isBlank(QChar c)
{
    return TextBlanks::isBlank(c);
}

QString MarkerLines::trimBlanks(const QString &text)
{
    return TextBlanks::trimmed(text);
}

std::optional<QString> MarkerLines::payload(const QString &line, const QString &marker)
{
    const QString trimmed = trimBlanks(line);
    if (!trimmed.startsWith(marker))
        return std::nullopt;
    return trimBlanks(trimmed.mid(marker.size()));
}
