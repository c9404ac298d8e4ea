/*
 * Recognises a line that begins with a marker, once tabs and Unicode spaces around it are cut, and
 * returns the trimmed rest; a marker alone gives an empty text, a line without it nothing.
 */
#include "console/MarkerLines.h"

bool MarkerLines::isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString MarkerLines::trimBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

std::optional<QString> MarkerLines::payload(const QString &line, const QString &marker)
{
    const QString trimmed = trimBlanks(line);
    if (!trimmed.startsWith(marker))
        return std::nullopt;
    return trimBlanks(trimmed.mid(marker.size()));
}
