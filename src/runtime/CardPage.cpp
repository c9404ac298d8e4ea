/*
 * Builds the HTML pages of console cards and turns such pages back into plain text. Both layouts
 * share the head and theme block, then add their own style sheet; the overloads without a theme
 * block take the current one and pass it on. Style sheets and the script are read on first use and
 * held until the process ends, while the theme is asked for again at each page.
 */
#include "runtime/CardPage.h"

#include "config/SettingsStore.h"
#include "core/HtmlEntities.h"
#include "theme/Theme.h"

#include <QFile>
#include <QRegularExpression>

// Stands outside the unnamed namespace because Q_INIT_RESOURCE cannot be used inside one. The
// static local makes the registration run once, even when several threads call.
static void initCardResources()
{
    // Resources compiled into a static library must be registered by hand.
    static const bool done = [] {
        Q_INIT_RESOURCE(cards);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

QString resourceText(const QString &path)
{
    initCardResources();
    QFile file(path);
    // A resource that cannot be opened gives an empty text. The callers keep their first result in
    // a static, so that empty text would stay until the process ends.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString headStart(const QString &themeBlock)
{
    return QStringLiteral("<!doctype html><html><head>"
                          "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">\n"
                          "<style>\n  ")
           + themeBlock + u'\n';
}

} // namespace

QString cardPageStyleSheet()
{
    static const QString sheet = resourceText(QStringLiteral(":/cards/card-page.css"));
    return sheet;
}

QString commandCardStyleSheet()
{
    static const QString sheet = resourceText(QStringLiteral(":/cards/command-card.css"));
    return sheet;
}

QString cardHeightScript()
{
    static const QString script = resourceText(QStringLiteral(":/cards/resize.js"));
    return script;
}

QString escapeHTML(const QString &text)
{
    return HtmlEntities::escaped(text);
}

QString cardPage(const QString &body)
{
    return cardPage(body, themeCSSRootBlock());
}

QString cardPage(const QString &body, const QString &themeBlock)
{
    return headStart(themeBlock) + cardPageStyleSheet() + QStringLiteral("</style></head><body>\n  ") + body
           + QStringLiteral("\n<script>\n") + cardHeightScript() + QStringLiteral("</script>\n</body></html>");
}

bool commandCardShowsError(const QString &command, const QString &output)
{
    // The blank keeps `build` from matching output of `builder`: `build app.c: error: x` gets the
    // error look, `builder app.c: error: x` does not. The missing-file text counts anywhere in the
    // output.
    const QString spaced = command + u' ';
    return output.startsWith(command + u':') || output.contains(QStringLiteral(": No such file"))
           || (output.startsWith(spaced) && output.contains(QStringLiteral(": error:")))
           || (output.startsWith(spaced) && output.contains(QStringLiteral(": no GitHub token")))
           || output.startsWith(QStringLiteral("python3:"));
}

QString commandCard(const QString &command, const QString &output)
{
    return commandCard(command, output, themeCSSRootBlock());
}

QString commandCard(const QString &command, const QString &output, const QString &themeBlock)
{
    const QString bodyClass
        = commandCardShowsError(command, output) ? QStringLiteral("body err") : QStringLiteral("body");
    return headStart(themeBlock) + commandCardStyleSheet() + QStringLiteral("</style></head><body>\n")
           + QStringLiteral("  <div class=\"card\">\n") + QStringLiteral("    <div class=\"hd\">$ ")
           + escapeHTML(command) + QStringLiteral("</div>\n") + QStringLiteral("    <pre class=\"") + bodyClass
           + QStringLiteral("\">") + escapeHTML(output) + QStringLiteral("</pre>\n")
           + QStringLiteral("  </div>\n</body></html>");
}

QString agentDisplayName()
{
    const QString name = SettingsStore::agentName().trimmed();
    return name.isEmpty() ? QStringLiteral("agent") : name;
}

QString notAvailablePage(const QString &command)
{
    // The text begins with the command and a colon, which is what gives this card the error look.
    return commandCard(command, command + u": not available yet in this build"_qs);
}

QString plainTextFromHTML(const QString &html)
{
    QString text = html;
    // Any letter case, and an element left open runs to the end: none of a
    // script's or style sheet's text may pass for the card's own words.
    static const QList<QRegularExpression> hiddenElements = [] {
        QList<QRegularExpression> elements;
        for (const char *tag : {"head", "script", "style"}) {
            const QString name = QString::fromLatin1(tag);
            // The word boundary keeps a header element from counting as head. The lazy match stops
            // at the first closing tag, so text between two scripts stays.
            elements.append(QRegularExpression(
                u'<' + name + QStringLiteral("\\b[^>]*>[\\s\\S]*?(</") + name + QStringLiteral("\\s*>|$)"),
                QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption));
        }
        return elements;
    }();
    for (const QRegularExpression &element : hiddenElements)
        text.remove(element);
    static const QRegularExpression breaks(QStringLiteral("<br\\s*/?>|</p>|</li>|</div>|</tr>"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::UseUnicodePropertiesOption);
    // Has to come before the other tags are removed, since the breaks are found by their tags: two
    // paragraphs a and b end up on two lines, not as "ab".
    text.replace(breaks, QStringLiteral("\n"));
    static const QRegularExpression tags(QStringLiteral("<[^>]+>"));
    text.remove(tags);
    // Decoding follows the removal of tags, so an escaped less-than sign comes out as text instead
    // of being taken for the start of a tag.
    text = HtmlEntities::decoded(text);
    static const QRegularExpression manyBreaks(QStringLiteral("\\n{3,}"));
    text.replace(manyBreaks, QStringLiteral("\n\n"));
    return text.trimmed();
}
