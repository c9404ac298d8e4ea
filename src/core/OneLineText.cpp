/*
 * Replaces characters of chosen Unicode categories with visible escapes; shown() then also
 * shortens the result. Text is handled as code points, so a surrogate pair is tested and escaped
 * as one character.
 */
#include "core/OneLineText.h"

#include <QChar>

namespace OneLineText {

namespace {

bool isHidden(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

} // namespace

QString escapedCharacter(char32_t c)
{
    switch (c) {
    case U'\n':
        return QStringLiteral("\\n");
    case U'\r':
        return QStringLiteral("\\r");
    case U'\t':
        return QStringLiteral("\\t");
    default:
        return QStringLiteral("\\u{") + QString::number(uint(c), 16).toUpper().rightJustified(4, u'0') + u'}';
    }
}

QString escaped(const QString &text)
{
    return escaped(text, &isHidden);
}

QString escaped(const QString &text, bool (*mustEscape)(char32_t))
{
    QString out;
    out.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (mustEscape(c))
            out += escapedCharacter(c);
        else
            out += QString::fromUcs4(&c, 1);
    }
    return out;
}

QString shown(const QString &text, qsizetype maxChars)
{
    // Escaping comes first because it lengthens the text, and the limit applies to what is
    // displayed. A limit below 1 means no cut.
    const QString plain = escaped(text);
    const QList<uint> scalars = plain.toUcs4();
    if (maxChars < 1 || scalars.size() <= maxChars)
        return plain;
    // Counted in code points so a cut never splits a surrogate pair.
    const qsizetype kept = maxChars - 1;
    // For maxChars 10, kept is 9: 5 from the start, 4 from the end, and the ellipsis makes 10.
    const qsizetype head = (kept + 1) / 2;
    const qsizetype tail = kept - head;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(scalars.constData()), head) + QChar(0x2026)
           + QString::fromUcs4(reinterpret_cast<const char32_t *>(scalars.constData() + scalars.size() - tail), tail);
}

} // namespace OneLineText
