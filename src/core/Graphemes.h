#pragma once

#include <QString>
#include <QStringList>

// What the console and colour texts call a character: a grapheme cluster, so
// that an accented letter or an emoji written with several code points counts once.
QStringList graphemeClusters(const QString &text);
qsizetype graphemeCount(const QString &text);
// The first `count` characters of the text, never cutting one in two.
QString graphemeLeft(const QString &text, qsizetype count);
