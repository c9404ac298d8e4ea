#pragma once

#include <QString>
#include <QStringList>

// The interpreter's answer to one console line: records separated by U+001E,
// each an HTML card ("@@HTML@@"), a file to share ("@@SHARE@@"), an image
// path ("@@IMG@@") or plain text; exactly ESC "[2J" is the clear signal.
class TurnOutput
{
public:
    static constexpr QChar RecordSeparator = QChar(0x1e);
    static constexpr auto ClearScreen = "\x1b[2J";
    static constexpr auto HtmlMarker = "@@HTML@@";
    static constexpr auto ShareMarker = "@@SHARE@@";
    static constexpr auto ImageMarker = "@@IMG@@";

    static bool isClearScreen(const QString &output);
    static QStringList records(const QString &output);

    // The plain text of a card page: line-ending tags become line breaks,
    // other tags go, six entities are decoded once, runs of three or more
    // line breaks become two, and the ends are trimmed.
    static QString plainTextFromHTML(const QString &html);
};
