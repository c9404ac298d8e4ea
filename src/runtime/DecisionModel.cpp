/*
 * Reads typed decision questions, picks out plain yes/no questions that do not seem to concern the
 * project, and puts a question to the decision model through Python. askDecisionModel builds the
 * code with askSnippet, runs it on the bridge and splits what was printed into the answer, which
 * it returns, and the usage lines, which go to the usage store. The parsing and the question tests
 * keep no state between calls.
 */
#include "runtime/DecisionModel.h"

#include "runtime/MarkerLines.h"
#include "runtime/PythonBridge.h"
#include "runtime/PythonLiteral.h"
#include "accounts/UsageStore.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QPointer>
#include <QRegularExpression>

namespace {

std::optional<QString> modeOfTypeWord(const QString &word)
{
    const QString lower = word.toLower();
    for (const char *noul : {"noul", "true/false", "truefalse", "true-false", "tf", "is"})
        if (lower == QLatin1String(noul))
            return QStringLiteral("noul");
    for (const char *choice : {"choice", "choose", "pick"})
        if (lower == QLatin1String(choice))
            return QStringLiteral("choice");
    for (const char *score : {"score", "rate"})
        if (lower == QLatin1String(score))
            return QStringLiteral("score");
    return std::nullopt;
}

} // namespace

QStringList DecisionModel::modes()
{
    return {QStringLiteral("noul"), QStringLiteral("choice"), QStringLiteral("score")};
}

std::optional<DecisionModel::Question> DecisionModel::parseDecisionQuestion(const QStringList &words)
{
    if (words.isEmpty())
        return std::nullopt;
    const auto mode = modeOfTypeWord(words.first());
    if (!mode)
        return std::nullopt;
    // A known type word with nothing after it still gives a result, with an empty question;
    // nothing is returned only for an empty list or an unknown type word.
    Question result{*mode, {}, MarkerLines::trimBlanks(words.mid(1).join(u' '))};
    if (result.question.isEmpty() || result.mode == u"noul")
        return result;
    const QStringList pieces = result.question.split(QStringLiteral("::"));
    if (pieces.size() < 2)
        return result;
    // For `pick red | blue :: Which is warmer?` the first piece gives the options red and blue,
    // and the rest is the question, with any further `::` put back. Empty options, as in
    // `red||blue`, are dropped.
    for (const QString &option : pieces.first().split(u'|')) {
        const QString trimmed = MarkerLines::trimBlanks(option);
        if (!trimmed.isEmpty())
            result.options.append(trimmed);
    }
    result.question = MarkerLines::trimBlanks(pieces.mid(1).join(QStringLiteral("::")));
    return result;
}

bool DecisionModel::isProjectQuestion(const QString &question)
{
    static const QStringList phrases{
        "this project", "this repo",    "this file",   "this code",    "my project",   "my code",   "my app",
        "our",          "the project",  "the repo",    "the codebase", "this app",     "here",      "above",
        "current",      "currently",    "i just",      "we just",      "my file",      "the file",  "installed",
        "configured",   "mine",         "my setup",    "vantleagent",  "vantle agent", "vantle",    "the app",
        "app settings", "the settings", "in settings", "settings",     "the agent",    "companion", "uxo",
        "this mac",     "my mac",       "my phone",    "my iphone"};
    const QString lower = question.toLower();
    QString padded = lower;
    // Marks become blanks and both ends get one, so phrases match whole words only: `my-app?`
    // counts as `my app`, while `your` does not count as `our`.
    for (QChar &c : padded) {
        if (!c.isLetterOrNumber())
            c = u' ';
    }
    padded = u' ' + padded + u' ';
    for (const QString &phrase : phrases) {
        if (padded.contains(u' ' + phrase + u' '))
            return true;
    }
    static const QRegularExpression extension(QStringLiteral("\\.\\w{1,4}\\b"),
                                              QRegularExpression::UseUnicodePropertiesOption);
    // Tested on the text that still has its punctuation. A slash counts anywhere, and so does a
    // dot with one to four word characters up to a word end: `main.cpp` matches, `notes.markdown`
    // does not.
    return lower.contains(u'/') || extension.match(lower).hasMatch();
}

std::optional<QString> DecisionModel::plainYesNoQuestion(const QString &prompt)
{
    const QString text = prompt.trimmed();
    if (!text.endsWith(u'?'))
        return std::nullopt;
    const qsizetype words = text.split(u' ', Qt::SkipEmptyParts).size();
    // Both limits are included: `Is it raining?` with its three words is just long enough.
    if (words < 3 || words > 25)
        return std::nullopt;
    static const QStringList openers{"is ",  "are ",  "was ",   "were ",   "does ",     "do ",
                                     "did ", "can ",  "could ", "should ", "will ",     "would ",
                                     "has ", "have ", "am i ",  "is it ",  "are there "};
    const QString lower = text.toLower();
    bool opens = false;
    for (const QString &opener : openers)
        opens = opens || lower.startsWith(opener);
    if (!opens || isProjectQuestion(text))
        return std::nullopt;
    return text;
}

QString DecisionModel::askSnippet(const QString &mode, const QString &question, const QStringList &options,
                                  const QString &key)
{
    // An unknown mode gives an empty snippet, which askDecisionModel turns into its error text
    // without calling the bridge.
    const auto modeWord = PythonLiteral::word(mode, modes());
    if (!modeWord)
        return {};
    // Key, options and question travel as base64, so quotes or line breaks in them do not become
    // Python syntax. Options are joined with the 0x1F character; an empty list arrives as one
    // empty string, which the last line filters out, leaving an empty Python list.
    const QStringList lines{
        QStringLiteral("import base64 as _b, os as _os, agent as _a"),
        // Set even when empty: a key the user removed must not answer (and
        // bill) the question because an earlier call left it in the runtime.
        QStringLiteral("_os.environ[\"ORVANE_API_KEY\"] = _b.b64decode(") + PythonLiteral::base64(key)
            + QStringLiteral(").decode()"),
        QStringLiteral("_opts = _b.b64decode(") + PythonLiteral::base64(options.join(QChar(0x1F)))
            + QStringLiteral(").decode().split(\"\\x1f\")"),
        QStringLiteral("print(_a.uxo_direct(") + *modeWord + QStringLiteral(", _b.b64decode(")
            + PythonLiteral::base64(question) + QStringLiteral(").decode(),"),
        QString(20, u' ') + QStringLiteral("[o for o in _opts if o]))"),
    };
    return lines.join(u'\n');
}

QString DecisionModel::askDecisionModel(PythonBridge &bridge, const QString &mode, const QString &question,
                                        const QStringList &options, const QString &key, UsageStore *counted)
{
    const QString snippet = askSnippet(mode, question, options, key);
    if (snippet.isEmpty())
        return QStringLiteral("uxo: unknown question type \"") + mode + u'"';
    const QString printed = bridge.run(snippet);
    const QString marker = QString::fromLatin1(UsageStore::UxoUsageMarker);
    QStringList kept;
    // Empty lines vanish here, so an answer of several paragraphs comes back without blank lines
    // between them.
    for (const QString &line : printed.split(u'\n', Qt::SkipEmptyParts)) {
        const auto payload = MarkerLines::payload(line, marker);
        if (!payload) {
            kept.append(line);
            continue;
        }
        // A usage line is kept out of the answer even when its JSON cannot be read or no store was
        // given; it is then just not counted.
        const QJsonDocument document = QJsonDocument::fromJson(payload->toUtf8());
        if (document.isObject()) {
            const QJsonObject usage = document.object();
            const qint64 tokens = UsageStore::tokensOf(usage);
            const QJsonValue cost = usage.value(QStringLiteral("cost_usd"));
            const double dollars = cost.isDouble() ? cost.toDouble() : 0.0;
            // Counted on the store's thread; the answer does not wait for it.
            if (counted) {
                // The queued call may run after this function has returned, so it holds the
                // numbers by value and a pointer that turns null when the store is destroyed.
                QPointer<UsageStore> target(counted);
                QMetaObject::invokeMethod(
                    counted,
                    [target, tokens, dollars] {
                        if (target)
                            target->addUxoUsage(tokens, dollars);
                    },
                    Qt::QueuedConnection);
            }
        }
    }
    return kept.join(u'\n').trimmed();
}
