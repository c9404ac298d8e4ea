/*
 * Turns the raw text of an agent's reply into one HTML card page. renderAgentOutput walks the text
 * line by line and sorts each line into pending prose, tool rows or code lines. Each buffer is
 * emptied into a shared list of HTML parts as soon as a line of another kind arrives, which keeps
 * the parts in the order of the reply. The suggested next steps are rendered as a page of their
 * own, and only the inside of its body is added after the parts. Text from the reply is escaped at
 * the point where a helper here puts it into markup.
 */
#include "runtime/ReplyCard.h"

#include "core/TextTrim.h"
#include "runtime/CardPage.h"
#include "core/Graphemes.h"
#include "runtime/MarkerLines.h"
#include "runtime/NextSteps.h"
#include "runtime/SuggestedAction.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// Counted in graphemes, without the ellipsis that is added after a cut.
constexpr int MaxToolDetail = 120;

// A field of another type, such as a number or null, counts as missing, so the caller's value_or
// default applies to both cases.
std::optional<QString> textField(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace

// Empties `pending` even when it holds only blanks, so the caller can go on filling the same list.
// One run of prose becomes at most one part, however many lines it has.
void ReplyCard::renderStatusLines(QStringList &pending, QStringList &parts)
{
    const QString text = pending.join(u'\n').trimmed();
    pending.clear();
    if (text.isEmpty())
        return;
    QString html;
    for (const QString &line : text.split(u'\n')) {
        // Both forms are needed because trimming the joined text strips the indent from its first
        // line but leaves it on later ones.
        if (line.startsWith(QStringLiteral("  → ")) || line.startsWith(QStringLiteral("→ ")))
            html += QStringLiteral("<div class='act'>") + escapeHTML(MarkerLines::trimBlanks(line))
                    + QStringLiteral("</div>");
        else if (line.startsWith(u'✓'))
            html += QStringLiteral("<div class='ok'>") + escapeHTML(line) + QStringLiteral("</div>");
        else if (line.startsWith(u'✗'))
            html += QStringLiteral("<div class='err'>") + escapeHTML(line) + QStringLiteral("</div>");
        else if (!line.isEmpty())
            html += QStringLiteral("<p>") + escapeHTML(line) + QStringLiteral("</p>");
    }
    if (!html.isEmpty())
        parts.append(html);
}

// Unreadable JSON, or JSON that is not an object, still gives a row: every field takes its
// default, so the title is "tool" and the call counts as a success. For example, name
// "write_file", path "a.txt", ok false and result "denied" give the title "Couldn't write a.txt"
// with "denied" in a block below the row.
QString ReplyCard::renderToolResultCard(const QString &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(MarkerLines::trimBlanks(json).toUtf8());
    const QJsonObject object = document.isObject() ? document.object() : QJsonObject{};
    const QString name = textField(object, "name").value_or(QStringLiteral("tool"));
    const QJsonValue okValue = object.value(QStringLiteral("ok"));
    // Only an explicit false marks a failure; a missing or non-boolean value counts as success.
    const bool ok = okValue.isBool() ? okValue.toBool() : true;
    const QString result = textField(object, "result").value_or(QString()).trimmed();
    const QString path = textField(object, "path").value_or(QStringLiteral("file"));
    const auto subdir = textField(object, "subdir");
    const auto note = textField(object, "note");
    const QString subdirSuffix = subdir ? QStringLiteral(" · ") + *subdir : QString();

    // The warning sign chosen here for a failure survives the branches below, since each replaces
    // the icon only when `ok` is true.
    QString icon = ok ? QStringLiteral("🔧") : QStringLiteral("⚠️");
    QString title;
    if (name == QLatin1String("write_file")) {
        icon = ok ? QStringLiteral("📄") : icon;
        title = (ok ? QStringLiteral("Wrote ") : QStringLiteral("Couldn't write ")) + path;
    } else if (name == QLatin1String("str_replace")) {
        icon = ok ? QStringLiteral("✏️") : icon;
        title = (ok ? QStringLiteral("Edited ") : QStringLiteral("Couldn't edit ")) + path;
    } else if (name == QLatin1String("read_file")) {
        icon = ok ? QStringLiteral("📖") : icon;
        title = (ok ? QStringLiteral("Read ") : QStringLiteral("Couldn't read ")) + path;
    } else if (name == QLatin1String("list_files")) {
        icon = ok ? QStringLiteral("📂") : icon;
        title = (ok ? QStringLiteral("Listed files") : QStringLiteral("Couldn't list files")) + subdirSuffix;
    } else if (name == QLatin1String("remember")) {
        icon = ok ? QStringLiteral("🧠") : icon;
        title = ok ? QStringLiteral("Remembered") : QStringLiteral("Couldn't remember");
    } else {
        title = ok ? name : name + QStringLiteral(" failed");
    }

    // Stays empty on failure, because the whole result is then shown under the row instead of its
    // first line.
    QString detail;
    if (ok) {
        if (name == QLatin1String("remember"))
            detail = note.value_or(result);
        else
            detail = result.section(u'\n', 0, 0);
        // Cutting by grapheme keeps an emoji or accented letter whole, and doing it before
        // escapeHTML means an entity such as &amp; is not split. A detail of 121 graphemes becomes
        // 120 and the ellipsis.
        if (graphemeCount(detail) > MaxToolDetail)
            detail = graphemeLeft(detail, MaxToolDetail) + QStringLiteral("…");
    }
    QString row = QStringLiteral("<div class='") + (ok ? QStringLiteral("tool") : QStringLiteral("tool err"))
                  + QStringLiteral("'><span class='tico'>") + icon + QStringLiteral("</span>")
                  + QStringLiteral("<span class='ttl'>") + escapeHTML(title) + QStringLiteral("</span>");
    if (!detail.isEmpty())
        row += QStringLiteral("<span class='tsub'>") + escapeHTML(detail) + QStringLiteral("</span>");
    row += QStringLiteral("</div>");
    if (!ok && !result.isEmpty())
        row += QStringLiteral("<div class='tres'>") + escapeHTML(result) + QStringLiteral("</div>");
    return row;
}

// Reads the text after an opening fence. "python title=app.py" and "python src/app.py" both give
// the language "python" and a title, while "main.py" alone is taken as the language and leaves the
// title empty.
ReplyCard::CodeTitle ReplyCard::codeBlockTitle(const QString &info)
{
    const QStringList words = MarkerLines::trimBlanks(info).split(u' ', Qt::SkipEmptyParts);
    CodeTitle result;
    if (words.isEmpty())
        return result;
    if (!words.first().contains(u'='))
        result.language = words.first();
    bool found = false;
    for (const QString &word : words) {
        // An explicit title= replaces a title taken from a dotted word, and once either is found
        // later dotted words are ignored. The prefix is matched in any case, but the value is cut
        // from the original word and keeps its capitals.
        if (word.toLower().startsWith(QLatin1String("title="))) {
            result.title = TextTrim::trimmedOf(word.mid(6), u"\"'");
            found = true;
        } else if (!found && word != result.language && word.contains(u'.')) {
            result.title = TextTrim::trimmedOf(word, u"\"'");
            found = true;
        }
    }
    return result;
}

// Clears both the lines and the info text, so the next fence starts fresh. The label falls back
// from title to language to "code".
void ReplyCard::renderCodeBlocks(QStringList &codeLines, QString &info, QStringList &parts)
{
    const CodeTitle title = codeBlockTitle(info);
    const QString label = !title.title.isEmpty()      ? title.title
                          : !title.language.isEmpty() ? title.language
                                                      : QStringLiteral("code");
    const QString code = codeLines.join(u'\n');
    // Line feeds plus one, since join puts none after the last line: three lines hold two line
    // feeds.
    const qsizetype lineCount = code.count(u'\n') + 1;
    codeLines.clear();
    info.clear();
    parts.append(QStringLiteral("<details class='cw' open>\n  <summary class='cwh'><span class='lang'>")
                 + escapeHTML(label) + QStringLiteral("</span>  <span class='meta'>") + QString::number(lineCount)
                 + QStringLiteral(" lines · tap to collapse</span></summary>\n  <pre class='code'>") + escapeHTML(code)
                 + QStringLiteral("</pre>\n</details>"));
}

// Wraps consecutive tool rows in one container. Doing nothing on an empty list lets the caller
// invoke it for each line outside a code block.
void ReplyCard::flushToolGroup(QStringList &rows, QStringList &parts)
{
    if (rows.isEmpty())
        return;
    parts.append(QStringLiteral("<div class='tools'>") + rows.join(QString()) + QStringLiteral("</div>"));
    rows.clear();
}

// Needed because the steps arrive as a complete page and must be nested in another one. A page
// without a body pair, including an empty one, yields nothing. Searching for the last closing tag
// keeps an earlier "</body>" in the content from ending it early.
QString ReplyCard::pageBodyContent(const QString &page)
{
    const QString open = QStringLiteral("<body>");
    const qsizetype start = page.indexOf(open);
    const qsizetype end = page.lastIndexOf(QStringLiteral("</body>"));
    if (start < 0 || end < 0 || end < start + open.size())
        return {};
    QString content = page.mid(start + open.size(), end - start - open.size());
    // Must match the end of the body character for character, line feeds included; otherwise the
    // script stays in the returned content. Keep it in step with the way cardPage writes it.
    const QString script = QStringLiteral("\n<script>\n") + cardHeightScript() + QStringLiteral("</script>\n");
    if (content.endsWith(script))
        content.chop(script.size());
    return content;
}

// Outside code, prose and toolRows are not both filled at once: a tool line flushes the prose
// first, and any other line except an actions line flushes the tool rows first. Keep that order
// when adding a new kind of line, or parts will change places.
QString ReplyCard::renderAgentOutput(const QString &output)
{
    static const QRegularExpression feelingAndSpeech(QStringLiteral("^\\s*@@(FEEL|SAY)@@.*$"),
                                                     QRegularExpression::MultilineOption
                                                         | QRegularExpression::UseUnicodePropertiesOption);
    QString text = output;
    text.remove(feelingAndSpeech);
    const NextSteps::Extracted extracted = NextSteps::extractNextSteps(text);

    const QString actionsMarker = QString::fromLatin1(SuggestedActions::ActionsMarker);
    const QString toolMarker = QString::fromLatin1(MarkerLines::Tool);
    QStringList parts, prose, toolRows, codeLines;
    QString codeInfo;
    bool inCode = false;
    std::optional<QString> actionsPayload;

    for (const QString &line : extracted.body.split(u'\n')) {
        const QString trimmed = MarkerLines::trimBlanks(line);
        // Markers are recognised only outside a fence, so a code block that shows one keeps it as
        // ordinary text.
        if (!inCode) {
            if (trimmed.startsWith(actionsMarker)) {
                // Held back until the end, since the steps follow all other parts. A later actions
                // line replaces an earlier one, and the line does not split a group of tool rows.
                actionsPayload = trimmed.mid(actionsMarker.size());
                continue;
            }
            if (trimmed.startsWith(toolMarker)) {
                renderStatusLines(prose, parts);
                toolRows.append(renderToolResultCard(trimmed.mid(toolMarker.size())));
                continue;
            }
            // A blank line gets here too, so tool rows separated by one end up in separate groups.
            flushToolGroup(toolRows, parts);
        }
        // A fence may be indented. Text after the closing one is dropped, while text after the
        // opening one becomes the info string.
        if (trimmed.startsWith(QStringLiteral("```"))) {
            if (!inCode) {
                renderStatusLines(prose, parts);
                codeInfo = trimmed.mid(3);
                inCode = true;
            } else {
                renderCodeBlocks(codeLines, codeInfo, parts);
                inCode = false;
            }
            continue;
        }
        (inCode ? codeLines : prose).append(line);
    }
    // A reply that ends inside a fence, for instance one that was cut off, still shows the code
    // gathered so far.
    if (inCode)
        renderCodeBlocks(codeLines, codeInfo, parts);
    renderStatusLines(prose, parts);
    flushToolGroup(toolRows, parts);

    // A present actions line takes precedence over the steps extracted from the prose, even when
    // its payload is empty.
    const QString stepsPage = actionsPayload ? NextSteps::renderStepsCard(MarkerLines::trimBlanks(*actionsPayload))
                                             : NextSteps::renderProseSteps(extracted.steps);
    // Tests only the parts, so a reply made up of nothing but next steps shows this note above
    // them.
    if (parts.isEmpty())
        parts.append(QStringLiteral("<p class='dim'>(no output)</p>"));
    return cardPage(parts.join(u'\n') + pageBodyContent(stepsPage));
}
