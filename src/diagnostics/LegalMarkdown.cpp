#include "diagnostics/LegalMarkdown.h"
#include "core/TextBlanks.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QUrl>

namespace {

// The markdown reader is block-level: a leading number and full stop, quote
// mark, list mark, number sign or rule would become a block, so its mark is
// escaped and the line stays a paragraph of its own text.
QString withBlockMarksEscaped(const QString &text)
{
    static const QRegularExpression listMark(QStringLiteral("^[*+-](\\s|$)"));
    static const QRegularExpression orderedMark(QStringLiteral("^(\\d{1,9})([.)])(\\s|$)"));
    static const QRegularExpression rule(QStringLiteral("^([*_=-])\\s*(\\1\\s*){2,}$"));
    if (text.startsWith(u'#') || text.startsWith(u'>') || listMark.match(text).hasMatch()
        || rule.match(text).hasMatch())
        return u'\\' + text;
    if (const QRegularExpressionMatch match = orderedMark.match(text); match.hasMatch())
        return match.captured(1) + u'\\' + text.mid(match.captured(1).size());
    return text;
}

// CommonMark with strikethrough and without HTML. Not the GitHub dialect: it
// reads "_text_" as underline, and the date line must stay in italics.
constexpr int StrikethroughFeature = 0x0200;
const QTextDocument::MarkdownFeatures InlineFeatures
    = QTextDocument::MarkdownFeatures(QFlag(StrikethroughFeature)) | QTextDocument::MarkdownNoHTML;

QString escapedRichText(const QString &text)
{
    return text.toHtmlEscaped();
}

QString fragmentHTML(const QTextFragment &fragment)
{
    const QTextCharFormat format = fragment.charFormat();
    QString html = escapedRichText(fragment.text()).replace(QChar(QChar::LineSeparator), QStringLiteral("<br>"));
    if (format.fontFixedPitch() || format.fontFamilies().toStringList().contains(u"monospace"_qs))
        html = QStringLiteral("<code>") + html + QStringLiteral("</code>");
    if (format.fontStrikeOut())
        html = QStringLiteral("<s>") + html + QStringLiteral("</s>");
    if (format.fontItalic())
        html = QStringLiteral("<i>") + html + QStringLiteral("</i>");
    if (format.fontWeight() >= QFont::Bold)
        html = QStringLiteral("<b>") + html + QStringLiteral("</b>");
    if (format.isAnchor() && !format.anchorHref().isEmpty())
        html = QStringLiteral("<a href=\"") + format.anchorHref().toHtmlEscaped() + QStringLiteral("\">") + html
               + QStringLiteral("</a>");
    return html;
}

} // namespace

QList<LegalMarkdown::Line> LegalMarkdown::lines(const QString &markdown)
{
    QList<Line> result;
    for (const QString &raw : markdown.split(u'\n')) {
        const QString line = TextBlanks::trimmedSpacesAndTabs(raw);
        if (line.isEmpty())
            result.append(Line{Kind::spacer, {}});
        else if (line.startsWith(u"## "))
            result.append(Line{Kind::sectionHeading, line.mid(3)});
        else if (line.startsWith(u"# "))
            result.append(Line{Kind::title, line.mid(2)});
        else if (line.startsWith(u"- "))
            result.append(Line{Kind::bullet, line.mid(2)});
        else
            result.append(Line{Kind::paragraph, line});
    }
    return result;
}

QString LegalMarkdown::inlineHTML(const QString &text)
{
    QTextDocument document;
    document.setMarkdown(withBlockMarksEscaped(text), InlineFeatures);
    QString html;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin())
            html += QStringLiteral("<br>");
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().isValid())
                html += fragmentHTML(it.fragment());
        }
    }
    // Nothing read back (the reader gave up): the text as it stands.
    if (html.isEmpty() && !text.isEmpty())
        return escapedRichText(text);
    return html;
}

bool LegalMarkdown::isOpenableLink(const QString &link)
{
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"mailto")
        return !url.path().isEmpty();
    return (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}
