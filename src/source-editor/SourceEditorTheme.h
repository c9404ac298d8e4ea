#pragma once

#include "source-editor/SourceStyle.h"

#include <QColor>

// The source editor's colours for the window's light or dark appearance.
struct SourceEditorTheme
{
    QColor text;
    QColor invisibles;
    QColor background;
    QColor currentLine;
    QColor selection;

    static SourceEditorTheme forAppearance(bool dark);
    // The colour of a role; comments are also italic (see isItalic).
    QColor colour(SourceStyle style) const;
    static bool isItalic(SourceStyle style) { return style == SourceStyle::comment; }
};
