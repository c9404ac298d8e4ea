#include "extensions/FrontMatterText.h"

#include "core/TextBlanks.h"
#include "core/TextTrim.h"
#include "core/UnicodeText.h"

#include <optional>

namespace FrontMatterText {

namespace {

bool isBlankOrLineBreak(QChar c)
{
    return TextBlanks::isBlank(c) || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85)
           || c == QChar(0x2028) || c == QChar(0x2029);
}

bool keepsInFileName(char32_t c)
{
    return UnicodeText::isLetterMarkOrNumber(c);
}

} // namespace

std::optional<Split> split(const QString &text)
{
    const QLatin1String marker("---");
    if (!text.startsWith(marker))
        return std::nullopt;
    const qsizetype close = text.indexOf(QLatin1String("\n---"), 3);
    if (close < 0)
        return std::nullopt;
    return Split{text.mid(3, close - 3), text.mid(close + 4)};
}

QStringList nonEmptyLines(const QString &text)
{
    return text.split(u'\n', Qt::SkipEmptyParts);
}

QString withoutLeadingLineFeeds(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == u'\n')
        ++start;
    return text.mid(start);
}

QString fileNameForName(const QString &name, const QString &fallback)
{
    QStringList pieces;
    QString piece;
    for (const char32_t c : name.toLower().toUcs4()) {
        if (keepsInFileName(c)) {
            piece += QString::fromUcs4(&c, 1);
        } else if (!piece.isEmpty()) {
            pieces.append(piece);
            piece.clear();
        }
    }
    if (!piece.isEmpty())
        pieces.append(piece);
    const QString joined = pieces.join(u'-');
    return (joined.isEmpty() ? fallback : joined) + QStringLiteral(".md");
}

QString baseName(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot < 0 ? fileName : fileName.left(dot);
}

QString leftCharacters(const QString &text, qsizetype count)
{
    qsizetype units = 0;
    for (qsizetype taken = 0; taken < count && units < text.size(); ++taken)
        units += (text.at(units).isHighSurrogate() && units + 1 < text.size()) ? 2 : 1;
    return text.left(units);
}

QString render(const QString &name, const QString &description, const QString &body)
{
    const QString n = TextTrim::trimmed(name, isBlankOrLineBreak);
    QString d = TextTrim::trimmed(description, isBlankOrLineBreak);
    d.replace(u'\n', u' ');
    QString b = body;
    if (!b.endsWith(u'\n'))
        b += u'\n';
    return QStringLiteral("---\nname: ") + n + QStringLiteral("\ndescription: ") + d + QStringLiteral("\n---\n") + b;
}

QList<uint> sortKey(const QString &name)
{
    return name.toLower().normalized(QString::NormalizationForm_C).toUcs4();
}

} // namespace FrontMatterText
