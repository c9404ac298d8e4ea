#pragma once

#include <QList>
#include <QString>

// One line of a diff as the diff sheet shows it: its text and the standard
// hue it is drawn in (plain: the sheet's own text colour).
struct DiffLine
{
    enum class Tint { plain, green, red, cyan };

    QString text;
    Tint tint = Tint::plain;

    bool operator==(const DiffLine &) const = default;
};

// Splits at every "\n" (a final "\n" leaves an empty last line): added lines
// green, removed lines red, hunk headers cyan, the "+++"/"---" file headers
// and everything else plain. Each line is shown followed by a line break.
QList<DiffLine> colorizedDiff(const QString &text);
