/*
 * Splits text into user-perceived characters, or counts them, by walking Qt's grapheme boundaries
 * until the finder returns -1.
 */
#include "console/Graphemes.h"

#include <QTextBoundaryFinder>

QStringList graphemeClusters(const QString &text)
{
    QStringList clusters;
    if (text.isEmpty())
        return clusters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        // For "a" followed by "e" and a combining accent, boundaries 1 and 3 give two pieces.
        const qsizetype end = finder.position();
        clusters.append(text.mid(start, end - start));
        start = end;
    }
    return clusters;
}

qsizetype graphemeCount(const QString &text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}
