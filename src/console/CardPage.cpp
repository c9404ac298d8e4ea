/*
 * Wraps a command and its output in a self-contained HTML page, and turns marked HTML results back
 * into plain text. commandCard escapes both strings and puts the theme's root block ahead of the
 * style that uses its variables. It does not add the result marker itself, so its bare page would
 * pass through htmlToPlainText unchanged.
 */
#include "console/CardPage.h"

#include "core/Theme.h"

#include <QRegularExpression>

namespace {

// Built once and shared by all cards. That works across theme changes because the theme's values
// are referred to as variables here and defined by the root block that commandCard adds for each
// page.
const QString &commandCardStyle()
{
    static const QString style = QStringLiteral(
        "::-webkit-scrollbar { width:8px; height:8px; }\n"
        "::-webkit-scrollbar-thumb { background:var(--border); border-radius:4px; }\n"
        "::-webkit-scrollbar-thumb:hover { background:var(--dim); }\n"
        "::-webkit-scrollbar-track { background:transparent; }\n"
        "* { box-sizing:border-box; }\n"
        "body { margin:0; padding:0; background:var(--bg); font-family:-apple-system,system-ui,sans-serif; "
        "color:var(--fg); }\n"
        ".card { border:1px solid var(--border); border-radius:10px; overflow:hidden; background:var(--surface); }\n"
        ".hd { font-family:var(--mono); font-size:calc(var(--fs) - 1.5px); color:var(--info); padding:6px 10px; "
        "background:#1b1b1b; border-bottom:1px solid var(--border); }\n"
        ".body { margin:0; padding:10px; max-height:300px; overflow:auto; font-family:var(--mono); "
        "font-size:var(--fs); line-height:1.5; color:var(--fg); white-space:pre-wrap; word-break:break-word; "
        "-webkit-overflow-scrolling:touch; }\n"
        ".body.err { color:var(--err); }\n");
    return style;
}

} // namespace

QString escapeHTML(const QString &text)
{
    QString escaped = text;
    // Escaped last, "&" would also hit the entities made below: "<" would become "&lt;" and then
    // "&amp;lt;".
    escaped.replace(u'&', u"&amp;"_qs);
    escaped.replace(u'<', u"&lt;"_qs);
    escaped.replace(u'>', u"&gt;"_qs);
    return escaped;
}

// Judges by the text alone, as no exit status is passed in. For "git", "git: unknown" matches the
// first test and "git push: error: denied" the third, while "github: error:" matches neither,
// since a colon or a blank must follow the name.
bool commandCardShowsError(const QString &command, const QString &output)
{
    if (output.startsWith(command + u':'))
        return true;
    if (output.contains(u": No such file"_qs))
        return true;
    const QString spaced = command + u' ';
    if (output.startsWith(spaced) && output.contains(u": error:"_qs))
        return true;
    if (output.startsWith(spaced) && output.contains(u": no GitHub token"_qs))
        return true;
    return output.startsWith(u"python3:"_qs);
}

QString commandCard(const QString &command, const QString &output)
{
    const QString bodyClass = commandCardShowsError(command, output) ? u"body err"_qs : u"body"_qs;
    QString page = u"<!doctype html><html><head><meta name=\"viewport\" "
                   "content=\"width=device-width,initial-scale=1\">\n<style>\n  "_qs;
    page += themeCSSRootBlock();
    page += u'\n';
    page += commandCardStyle();
    page += u"</style></head><body>\n"_qs;
    page += u"<div class=\"card\">\n"_qs;
    page += u"  <div class=\"hd\">$ "_qs + escapeHTML(command) + u"</div>\n"_qs;
    page += u"  <pre class=\""_qs + bodyClass + u"\">"_qs + escapeHTML(output) + u"</pre>\n"_qs;
    page += u"</div>\n</body></html>"_qs;
    return page;
}

QString htmlToPlainText(const QString &result)
{
    const QLatin1StringView marker(HtmlResultMarker);
    if (!result.startsWith(marker))
        return result;
    QString text = result.mid(marker.size());
    // Scripts and styles go together with their content; the tag pattern below would remove just
    // the tags and leave their code as text.
    for (const char *tag : {"script", "style"}) {
        const QString name = QString::fromLatin1(tag);
        static QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
        text.remove(QRegularExpression(u'<' + name + u"[^>]*>[\\s\\S]*?</"_qs + name + u'>', options));
    }
    static const QRegularExpression breaks(u"<br\\s*/?>|</p>|</li>|</div>|</tr>"_qs,
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::UseUnicodePropertiesOption);
    // Has to come before the tags are removed, or the line breaks they stand for would be lost.
    text.replace(breaks, u"\n"_qs);
    static const QRegularExpression tags(u"<[^>]+>"_qs, QRegularExpression::UseUnicodePropertiesOption);
    text.remove(tags);
    // Entities are decoded after the tags are gone, so an escaped "&lt;b&gt;" survives as the text
    // "<b>" and is not taken for markup.
    text.replace(u"&lt;"_qs, u"<"_qs);
    text.replace(u"&gt;"_qs, u">"_qs);
    text.replace(u"&amp;"_qs, u"&"_qs);
    text.replace(u"&quot;"_qs, u"\""_qs);
    text.replace(u"&#39;"_qs, u"'"_qs);
    text.replace(u"&nbsp;"_qs, u" "_qs);
    return text.trimmed();
}
