#pragma once

#include <QColor>
#include <QString>

// One character cell of a terminal screen as it is to be painted. Colours
// the program did not choose are flagged, so that the view paints its own.
struct TerminalCell
{
    // The character (with any combining marks); empty for a blank cell and
    // for the right half of a wide character.
    QString text;
    QColor foreground;
    QColor background;
    bool defaultForeground = true;
    bool defaultBackground = true;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool inverse = false;
    bool strike = false;
    // 2 for a wide character, 0 for the cell it covers on its right, else 1.
    int width = 1;
};
