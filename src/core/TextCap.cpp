/*
 * Shortens text by UTF-16 length and squeezes runs of blank lines. Both cutting functions return
 * text that already fits unchanged, and the one with the ellipsis builds on the plain one. The
 * tightening walks the trimmed text once, line by line, and joins the kept lines with plain line
 * feeds, whatever breaks they had.
 */
#include "core/TextCap.h"

#include <algorithm>

namespace {

bool isLineBreak(QChar c)
{
    const char16_t code = c.unicode();
    return code == u'\n' || code == u'\r' || code == u'\v' || code == u'\f' || code == 0x85 || code == 0x2028
           || code == 0x2029;
}

bool isBlank(QStringView line)
{
    for (QChar c : line) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

} // namespace

QString TextCap::left(const QString &text, qsizetype maxChars)
{
    if (text.size() <= maxChars)
        return text;
    qsizetype end = std::max<qsizetype>(maxChars, 0);
    // Reading at(end) is in range because the text is longer than maxChars. An "a" followed by one
    // surrogate pair, cut at 2, drops end to 1 and keeps just "a".
    if (end > 0 && text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate())
        --end;
    return text.left(end);
}

QString TextCap::leftWithEllipsis(const QString &text, qsizetype maxChars)
{
    if (text.size() <= maxChars)
        return text;
    // One unit is kept free for the ellipsis: "abcdefgh" cut to 5 becomes "abcd…".
    return left(text, maxChars - 1) + QChar(0x2026);
}

QString TextCap::blankLinesTightened(const QString &text)
{
    const QStringView whole = QStringView(text).trimmed();
    QString tightened;
    tightened.reserve(whole.size());
    bool blankBefore = false;
    qsizetype start = 0;
    while (start <= whole.size()) {
        qsizetype end = start;
        while (end < whole.size() && !isLineBreak(whole.at(end)))
            ++end;
        const QStringView line = whole.sliced(start, end - start);
        const bool blank = isBlank(line);
        // The first line and the last are not blank: the text was trimmed.
        if (!blank || !blankBefore) {
            // The break goes in front of a line, so a kept blank line adds nothing but its line
            // feed: three line feeds between "a" and "b" become two.
            if (start > 0)
                tightened += u'\n';
            if (!blank)
                tightened += line;
        }
        blankBefore = blank;
        // Without this step the LF of a CR LF would count as an extra empty line.
        if (end < whole.size() && whole.at(end) == u'\r' && end + 1 < whole.size() && whole.at(end + 1) == u'\n')
            ++end;
        start = end + 1;
    }
    return tightened;
}
