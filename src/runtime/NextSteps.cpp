/*
 * Renders the next-steps card from either of two sources and reads such steps out of a prose
 * reply. Structured payloads are decoded and drawn as action chips; when that gives nothing, the
 * prose renderer is called with an empty list and shows the default tips. Prose steps are found by
 * their heading, freed of list markers, then tidied into short commands whose links fill the
 * input. Nothing is kept between calls except constant patterns.
 */
#include "runtime/NextSteps.h"
#include "core/TextBlanks.h"

#include "core/TextTrim.h"
#include "runtime/CardPage.h"
#include "runtime/SuggestedAction.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

constexpr auto StepsHeading = "<div class='steps'><div class='hd'>Next steps</div>";

// The Unicode option lets \s and \b in the patterns handle non-breaking spaces and accented
// letters, not only ASCII.
QRegularExpression caseless(const QString &pattern)
{
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption
                                           | QRegularExpression::UseUnicodePropertiesOption);
}

// Decoration is stripped before the test, so "## **Next Steps:**" is compared as "next steps:" and
// matches. Only the start counts; the heading may go on after it.
bool isNextStepsHeading(const QString &line)
{
    const QString core = TextTrim::trimmedOf(line, u" #*_-").toLower();
    return core.startsWith(QLatin1String("next step")) || core.startsWith(QLatin1String("next:"));
}

} // namespace

QStringList NextSteps::defaultNextStepTips()
{
    return {QStringLiteral("Open the <b>Preview</b> tab to view generated HTML."),
            QStringLiteral("Browse output in the <b>Files</b> tab."),
            QStringLiteral("Iterate: just say what to change next (<code>agent &lt;…&gt;</code> still works)")};
}

QString NextSteps::renderStepsCard(const QString &payload)
{
    const auto actions = SuggestedActions::decodePayload(payload, SuggestedActions::PayloadReader::StepsCard);
    // An undecodable payload and an empty action list end the same way: the empty list makes
    // renderProseSteps show the tips.
    if (!actions || actions->isEmpty())
        return renderProseSteps({});
    QString items;
    for (int i = 0; i < actions->size(); ++i)
        items += SuggestedActions::renderActionChips(i, actions->at(i), payload);
    return cardPage(QString::fromLatin1(NoChromeMarker) + QString::fromLatin1(StepsHeading) + QStringLiteral("<ul>")
                    + items + QStringLiteral("</ul></div>"));
}

QString NextSteps::renderProseSteps(const QStringList &steps)
{
    QString items;
    if (steps.isEmpty()) {
        // The tips are ready-made HTML and go in as they are; step text is escaped in
        // renderStepLink instead.
        for (const QString &tip : defaultNextStepTips())
            items += QStringLiteral("<li>") + tip + QStringLiteral("</li>");
    } else {
        for (const QString &step : steps)
            items += renderStepLink(step);
    }
    return cardPage(QString::fromLatin1(NoChromeMarker) + QString::fromLatin1(StepsHeading) + QStringLiteral("<ul>")
                    + items + QStringLiteral("</ul></div>"));
}

QString NextSteps::fillLink(const QString &text)
{
    return QStringLiteral("vantle://fill?text=") + QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString NextSteps::renderStepLink(const QString &step)
{
    const QString label = tidyActionLabel(step);
    if (label.isEmpty())
        return {};
    // The command is percent-encoded for the query first and HTML-escaped for the attribute
    // second. The label "Run the tests" is carried as "agent%20Run%20the%20tests", while the
    // visible text is only HTML-escaped.
    return QStringLiteral("<li class='tap'><a class='step-btn' href='")
           + escapeHTML(fillLink(QStringLiteral("agent ") + label)) + QStringLiteral("'>")
           + QStringLiteral("<span class='step-kw'>agent</span> ") + escapeHTML(label) + QStringLiteral("</a></li>");
}

bool NextSteps::isListItemLine(const QString &line)
{
    const QString text = TextBlanks::trimmedSpacesAndTabs(line);
    if (text.isEmpty())
        return false;
    const QChar first = text.at(0);
    if (first == u'-' || first == u'*' || first == u'•')
        return true;
    // A leading number alone is not enough: "3) Add files" is an item, "3 files" is not.
    return first.isNumber() && (text.contains(u'.') || text.contains(u')'));
}

QString NextSteps::stripListMarker(const QString &line)
{
    QString text = TextBlanks::trimmedSpacesAndTabs(line);
    // Repeated bullets are peeled one at a time, so "- * 1. Build" reaches the number step as "1.
    // Build".
    while (!text.isEmpty() && (text.at(0) == u'-' || text.at(0) == u'*' || text.at(0) == u'•'))
        text = TextBlanks::trimmedSpacesAndTabs(text.mid(1));
    if (!text.isEmpty() && text.at(0).isNumber()) {
        const qsizetype dot = text.indexOf(u'.');
        const qsizetype paren = text.indexOf(u')');
        qsizetype cut = -1;
        // With both signs present the earlier one closes the number: "1) Use v2.0" is cut at the
        // bracket and gives "Use v2.0". With one missing, its -1 loses to the other's position in
        // qMax; with both missing, cut stays -1 and the text is kept.
        if (dot >= 0 && paren >= 0)
            cut = qMin(dot, paren);
        else
            cut = qMax(dot, paren);
        if (cut >= 0)
            return TextBlanks::trimmedSpacesAndTabs(text.mid(cut + 1));
    }
    return text;
}

NextSteps::Extracted NextSteps::extractNextSteps(const QString &reply)
{
    const QStringList lines = reply.split(u'\n');
    qsizetype heading = -1;
    // Searching from the end makes the last heading win. If no items follow it, the reply is
    // returned whole, even when an earlier heading has a list.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (isNextStepsHeading(lines.at(i))) {
            heading = i;
            break;
        }
    }
    if (heading < 0)
        return {reply, {}};
    QStringList steps;
    for (qsizetype i = heading + 1; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        // Blank lines before or between items do not end the list; the first other line that is no
        // item does.
        if (TextBlanks::trimmedSpacesAndTabs(line).isEmpty())
            continue;
        if (!isListItemLine(line))
            break;
        steps.append(stripListMarker(line));
    }
    if (steps.isEmpty())
        return {reply, {}};
    return {lines.mid(0, heading).join(u'\n'), steps};
}

// The order matters: bullet and courtesies first, then the split between the user's part and the
// agent's, then lead-ins, trailing phrases and spacing. Most patterns are anchored at the start,
// so each step relies on the earlier ones having cleared it.
QString NextSteps::tidyActionLabel(const QString &step)
{
    static const QString quote = QStringLiteral("[\"'\u201C\u201D]");
    static const QRegularExpression bullet(QStringLiteral("^[-*•]\\s*"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    static const QList<QRegularExpression> courtesies{caseless(QStringLiteral("^let me know\\b")),
                                                      caseless(QStringLiteral("^(that'?s it|all done|done)\\b")),
                                                      caseless(QStringLiteral("^(good luck|enjoy)\\b"))};
    static const QRegularExpression handOver = caseless(QStringLiteral("(,\\s*|\\s+)and\\s+(i'?ll|i will|i can)\\s+"));
    static const QRegularExpression userSetup
        = caseless(QStringLiteral("^(wake|plug|connect|sign\\s+in|log\\s+in|turn\\s+on|start|open|launch)\\b.*"
                                  "\\b(mac|macbook|companion|computer|laptop|desktop|remote)\\b"));
    static const QRegularExpression approval
        = caseless(QStringLiteral("^\\s*(say\\s+") + quote
                   + QStringLiteral("?(go|yes|ok)|ok(ay)?|sure|great|confirm|approve)\\b"));
    static const QList<QRegularExpression> filler{
        caseless(QStringLiteral("^say\\s+") + quote + QStringLiteral("?go") + quote
                 + QStringLiteral("?\\s*(,|and|then)?\\s*")),
        caseless(QStringLiteral("^(and\\s+)?(i'?ll|i will|i can|i'?d|let me|allow me to)\\s+")),
        caseless(QStringLiteral("^you\\s+(can|could|should|may|might)\\s+(now\\s+|then\\s+)?")),
        caseless(QStringLiteral("^(just\\s+)?(ask|tell)\\s+me\\s+to\\s+")),
        caseless(QStringLiteral("^if\\s+you\\s+(want|like|prefer|wish)(\\s+me\\s+to)?\\s*,?\\s*")),
        caseless(QStringLiteral("^(next|then|after that|optionally|finally)\\s*,?\\s+")),
        caseless(QStringLiteral("^(please|kindly)\\s+")),
    };
    static const QList<QRegularExpression> trailing{
        caseless(QStringLiteral("\\s+if\\s+you'?d?\\s*(want|like|prefer).*$")),
        caseless(QStringLiteral("\\s+when\\s+you'?re\\s+ready.*$")),
        caseless(QStringLiteral("\\s+—?\\s*let me know.*$"))};
    static const QRegularExpression spaces(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);

    QString text = step.trimmed();
    text.remove(bullet);
    for (const QRegularExpression &courtesy : courtesies) {
        if (courtesy.match(text).hasMatch())
            return {};
    }
    const QRegularExpressionMatch split = handOver.match(text);
    if (split.hasMatch()) {
        const QString before = text.left(split.capturedStart());
        const QString after = text.mid(split.capturedEnd());
        const bool userDoesFirst = userSetup.match(before).hasMatch() || approval.match(before).hasMatch();
        text = userDoesFirst ? after : before;
    }
    // Removing one lead-in can expose another that was tried earlier in the pass: "Please ask me
    // to run the tests" needs a second pass to lose "ask me to". Every repeat follows a removal,
    // so the text shrinks until the loop ends.
    for (bool changed = true; changed;) {
        const QString before = text;
        for (const QRegularExpression &pattern : filler)
            text.remove(pattern);
        changed = text != before;
    }
    for (const QRegularExpression &pattern : trailing)
        text.remove(pattern);
    text.replace(spaces, QStringLiteral(" "));
    text = TextTrim::trimmedOf(text.trimmed(), u".,;: ");
    // This also turns away empty text, which the access to the first character below depends on.
    if (text.split(u' ', Qt::SkipEmptyParts).size() < 2)
        return {};
    text[0] = text.at(0).toUpper();
    return text;
}
