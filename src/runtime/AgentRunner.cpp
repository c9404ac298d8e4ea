#include "runtime/AgentRunner.h"

#include "runtime/CardPage.h"
#include "runtime/DecisionModel.h"
#include "runtime/MarkerLines.h"
#include "runtime/OutputMarkers.h"
#include "runtime/PythonBridge.h"
#include "runtime/PythonLiteral.h"
#include "runtime/ReplyCard.h"
#include "core/AppLog.h"
#include "project/ProjectListing.h"
#include "project/ProjectRoot.h"
#include "config/Provider.h"
#include "config/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

constexpr auto NeedsRemoteMode = "needs remote mode";
constexpr auto DefaultRemoteHint = "Connect a laptop in Settings → Remote (laptop) so `run` and builds execute there.";

QList<ReplyPart> imageParts(const QStringList &images)
{
    QList<ReplyPart> parts;
    for (const QString &image : images)
        parts.append(ReplyPart::image(image));
    return parts;
}

bool isBridgeFailure(const QString &reply)
{
    return reply.startsWith(QLatin1String(PythonBridge::FailurePrefix));
}

// A project file as the log line shows it: relative to the root, links
// resolved on both sides; a file outside the root by its name.
QString relativeProjectPath(const QString &root, const QString &file)
{
    const QString realRoot = QFileInfo(root).canonicalFilePath();
    const QString realFile = QFileInfo(file).canonicalFilePath();
    const QString prefix = realRoot + u'/';
    if (!realRoot.isEmpty() && realFile.startsWith(prefix))
        return realFile.mid(prefix.size());
    return QFileInfo(file).fileName();
}

// The agent wrote the action, so its "permission" word may only ask for more
// care, never less: any other word is taken out, and the user's own setting
// decides whether a step needs approval.
QString withoutLooserPermission(QJsonObject action, const QString &payload)
{
    const QJsonValue permission = action.value(QStringLiteral("permission"));
    if (permission.isUndefined() || permission.toString() == QLatin1String("ask"))
        return payload;
    action.remove(QStringLiteral("permission"));
    return QString::fromLatin1(QJsonDocument(action).toJson(QJsonDocument::Compact).toBase64());
}

} // namespace

// Removing the marker once can join the pieces around it into a new marker
// ("@@TRUSTED_@@TRUSTED_APP_PROMPT@@APP_PROMPT@@"), so remove until none is left.
QString AgentRunner::withoutTrustedMarker(QString text)
{
    const QLatin1String marker(TrustedPromptMarker);
    while (text.contains(marker))
        text.remove(marker);
    return text;
}

AgentRunner::AgentRunner(AgentRunSeams seams)
    : m_seams(std::move(seams))
{
}

ConsoleReply AgentRunner::card(const QString &header, const QString &text)
{
    return ConsoleReply::card(commandCard(header, text));
}

QString AgentRunner::agentUsage()
{
    return QStringList{QStringLiteral("Usage:"),
                       QStringLiteral("  agent setup <provider> <api-key>   (provider: claude | openai | xai)"),
                       QStringLiteral("  agent <what to build>"),
                       QStringLiteral("  agent reset                        start a fresh conversation"),
                       QString(),
                       QStringLiteral("Example:"),
                       QStringLiteral("  agent setup claude sk-ant-..."),
                       QStringLiteral("  agent build me a landing page for a coffee shop")}
        .join(u'\n');
}

QString AgentRunner::planUsage()
{
    return QStringLiteral(
        "Usage:\n  plan <goal to decompose>\n\nRuns a PLANNING-ONLY turn: the agent inspects the project (read-only)\n"
        "and posts a step-by-step checklist via `todo`, then stops — no files\nare written/edited/deleted and no "
        "commands run. Review the plan, then\nrun `agent go` (or refine with more instructions) to execute it.");
}

QString AgentRunner::loopUsage()
{
    return QStringLiteral(
        "Usage:\n  loop <goal>\n\nRuns an autonomous build loop for ONE goal:\n  discover → plan → execute → verify → "
        "iterate (until it ships)\nYou set the goal; the loop runs itself. Example:\n  loop build and verify a REST "
        "API "
        "for the books table");
}

QString AgentRunner::defaultSetupModel(const QString &provider)
{
    static const QList<std::pair<const char *, const char *>> models{
        {"claude", "claude-sonnet-4-6"}, {"openai", "gpt-4o-mini"}, {"xai", "grok-4.3"},
        {"google", "gemini-2.5-flash"},  {"microsoft", "gpt-4o"},   {"meta", "llama-3.3-70b-versatile"}};
    for (const auto &[word, model] : models) {
        if (provider == QLatin1String(word))
            return QString::fromLatin1(model);
    }
    return QStringLiteral("claude-sonnet-4-6");
}

void AgentRunner::logProjectFiles() const
{
    const QString root = currentProjectRootPath();
    const QList<QUrl> files = listCurrentProjectFiles();
    QStringList shown;
    for (qsizetype i = 0; i < files.size() && i < 10; ++i)
        shown.append(relativeProjectPath(root, files.at(i).toLocalFile()));
    appLog(QStringLiteral("📁 project root ") + root + QStringLiteral(" → ") + QString::number(files.size())
           + QStringLiteral(" file(s): ") + shown.join(QStringLiteral(", ")));
}

void AgentRunner::stop()
{
    std::lock_guard lock(m_stopLock);
    if (m_onDeviceStop)
        m_onDeviceStop->store(true);
}

ConsoleReply AgentRunner::runAgent(AgentRunContext &context, const QStringList &words, bool plan, bool trusted)
{
    ConsoleReply reply = agentLine(context, words, plan, trusted);
    reply.agentRan = true;
    return reply;
}

ConsoleReply AgentRunner::agentLine(AgentRunContext &context, const QStringList &typedWords, bool plan, bool trusted)
{
    QStringList words;
    for (const QString &word : typedWords) {
        const QString kept = trusted ? word : withoutTrustedMarker(word);
        if (!kept.isEmpty() || trusted)
            words.append(kept);
    }
    // Attached text is never trusted and goes as it is, its spacing kept.
    const QString attached = withoutTrustedMarker(context.attachedText);
    if (words.isEmpty() && attached.isEmpty())
        return plan ? card(QStringLiteral("plan"), planUsage()) : card(agentDisplayName(), agentUsage());
    // A request with files is one for the model, whatever its first word.
    const QString first = words.value(0);
    if (attached.isEmpty() && (first == u"reset" || first == u"clear" || first == u"setup" || first == u"edgetest"))
        return subCommand(context, words);

    QString prompt = words.join(u' ');
    if (!attached.isEmpty())
        prompt += (prompt.isEmpty() ? QString() : QStringLiteral("\n\n")) + attached;
    if (const auto message = ensureConfigured(context))
        return card(agentDisplayName(), *message);
    logProjectFiles();
    if (!plan && attached.isEmpty()) {
        if (auto answered = decisionRoute(context, words, prompt))
            return *answered;
    }

    const AgentRunSeams &seams = m_seams;
    const bool onDevice = context.snapshot.settings.provider == rawValue(Provider::edge);
    if (onDevice && plan)
        return card(
            QStringLiteral("plan"),
            QStringLiteral("Plan mode isn't available for on-device models yet — switch to a cloud provider, or "
                           "just use `agent` directly."));
    if (onDevice && !plan && seams.onDeviceRun) {
        auto stopped = std::make_shared<std::atomic_bool>(false);
        {
            std::lock_guard lock(m_stopLock);
            m_onDeviceStop = stopped;
        }
        const auto answer = seams.onDeviceRun(context, prompt, stopped);
        {
            std::lock_guard lock(m_stopLock);
            m_onDeviceStop.reset();
        }
        if (answer)
            return ConsoleReply::card(*answer);
    }

    QList<ConsoleEffect> sessionHookEffects;
    if (!m_sessionHookFired) {
        m_sessionHookFired = true;
        if (seams.fireSessionStartHooks)
            sessionHookEffects = seams.fireSessionStartHooks(*this, context);
    }
    const QString call = plan ? QStringLiteral("plan") : QStringLiteral("send");
    const QString snippet
        = QStringLiteral("import agent_ios\nagent_ios.") + call + u'(' + PythonLiteral::base64(prompt) + u')';
    const QDateTime start = QDateTime::currentDateTime();
    const QString reply = runRequest(context, snippet);
    ConsoleReply result = afterAgentRun(context, reply, prompt, start);
    result.effects = sessionHookEffects + result.effects;
    return result;
}

QString AgentRunner::runRequest(AgentRunContext &context, const QString &snippet)
{
    const AgentRunSeams &seams = m_seams;
    std::function<void()> stopBridges;
    if (seams.startExecutionBridges)
        stopBridges = seams.startExecutionBridges(QDir(currentProjectRootPath()).filePath(QStringLiteral(".vantle")));
    if (context.runStarting)
        context.runStarting();
    const QString reply = sendConfigured(context, snippet);
    if (stopBridges)
        stopBridges();
    return reply;
}

QString AgentRunner::sendConfigured(AgentRunContext &context, const QString &snippet)
{
    // A request goes only to the child that received the configuration. If
    // that child died after it was configured, the next one is configured
    // before the request is sent; a child that dies again fails the request.
    PythonBridge &bridge = context.bridge;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt > 0) {
            if (const auto message = ensureConfigured(context))
                return *message;
        }
        if (const auto generation = m_configuration.configuredGeneration()) {
            if (auto reply = bridge.runInGeneration(*generation, snippet))
                return *reply;
        }
    }
    return QString::fromLatin1(PythonBridge::FailurePrefix) + QLatin1String(PythonBridge::Exited);
}

ConsoleReply AgentRunner::subCommand(AgentRunContext &context, const QStringList &words)
{
    const QString first = words.first();
    if (first == u"reset" || first == u"clear") {
        const QString reply
            = context.bridge.run(QStringLiteral("import agent_ios\nagent_ios.reset_history()")).trimmed();
        m_sessionHookFired = false;
        return card(agentDisplayName(), reply.isEmpty() ? QStringLiteral("Conversation reset.") : reply);
    }
    if (first == u"setup") {
        if (words.size() < 3)
            return card(agentDisplayName(), QStringLiteral("Usage: agent setup <provider> <api-key>"));
        const QString providerWord = words.at(1);
        // Typed provider words reach the runtime in plain, so only plain
        // identifiers are accepted; the key travels as base64.
        const auto provider = PythonLiteral::token(providerWord);
        if (!provider)
            return card(agentDisplayName(), QStringLiteral("agent setup: \"") + providerWord
                                                + QStringLiteral("\" is not a provider name."));
        const QString snippet = QStringLiteral("import agent_ios\nagent_ios.configure(") + *provider
                                + QStringLiteral(", \"") + defaultSetupModel(providerWord) + QStringLiteral("\", ")
                                + PythonLiteral::base64(words.at(2)) + QStringLiteral(", ")
                                + PythonLiteral::escaped(currentProjectRootPath()) + u')';
        const QString reply = context.bridge.run(snippet);
        return ConsoleReply::card(ReplyCard::renderAgentOutput(reply));
    }
    // edgetest
    const QString query = words.mid(1).join(u' ');
    if (query.isEmpty())
        return card(agentDisplayName(), QStringLiteral("Usage: agent edgetest <query>"));
    if (!m_seams.edgeTest)
        return ConsoleReply::card(notAvailablePage(QStringLiteral("agent edgetest")));
    return card(QStringLiteral("agent edgetest"), m_seams.edgeTest(query));
}

std::optional<ConsoleReply> AgentRunner::decisionRoute(AgentRunContext &context, const QStringList &words,
                                                       const QString &prompt)
{
    const auto question = DecisionModel::parseDecisionQuestion(words);
    const bool explicitQuestion = question && !question->question.isEmpty();
    const QString uxo = QStringLiteral("uxo");
    if (explicitQuestion && DecisionModel::isProjectQuestion(question->question))
        return card(uxo, QStringLiteral("That question is about your project, and the decision model only sees the "
                                        "sentence you give it — it cannot read your files.\n\nDrop the `")
                             + words.first()
                             + QStringLiteral("` prefix and the agent will answer it by actually looking."));
    const QString key = context.snapshot.settings.uxoKey;
    if (key.isEmpty()) {
        if (explicitQuestion)
            return card(uxo,
                        QStringLiteral("`") + question->mode
                            + QStringLiteral("` questions are answered by the decision model, and no Orvane key is "
                                             "set on this device.\n\nSettings → Orvane (Uxo) → paste a key, then try "
                                             "again. Keys are per-device: one set on your phone is not readable "
                                             "here.\n\nOr drop the `")
                            + words.first() + QStringLiteral("` prefix to ask the model instead."));
        return std::nullopt;
    }
    if (explicitQuestion) {
        const QString answer = DecisionModel::askDecisionModel(context.bridge, question->mode, question->question,
                                                               question->options, key, context.usage);
        if (!answer.isEmpty())
            return card(uxo, answer);
    }
    if (const auto yesNo = DecisionModel::plainYesNoQuestion(prompt)) {
        const QString answer
            = DecisionModel::askDecisionModel(context.bridge, QStringLiteral("noul"), *yesNo, {}, key, context.usage);
        if (!answer.isEmpty() && !answer.startsWith(QLatin1String("Uxo didn't answer")))
            return card(uxo,
                        answer
                            + QStringLiteral("\n\nAnswered by the decision model — no tokens on your key. Add a detail "
                                             "about your project or code to ask the full agent instead."));
    }
    return std::nullopt;
}

std::optional<QString> AgentRunner::ensureConfigured(AgentRunContext &context)
{
    return m_configuration.ensureConfigured(context.bridge, context.snapshot.settings, context.snapshot.inputs);
}

ConsoleReply AgentRunner::runLoop(AgentRunContext &context, const QStringList &words)
{
    if (words.isEmpty())
        return card(QStringLiteral("loop"), loopUsage());
    if (const auto message = ensureConfigured(context))
        return card(QStringLiteral("loop"), *message);
    // The trusted marker is never honoured from a typed loop goal either.
    const QString goal = withoutTrustedMarker(words.join(u' '));
    const QString snippet
        = QStringLiteral("import agent_ios\nagent_ios.run_loop_cmd(") + PythonLiteral::base64(goal) + u')';
    const QDateTime start = QDateTime::currentDateTime();
    const QString reply = runRequest(context, snippet);
    return afterAgentRun(context, reply, QStringLiteral("loop: ") + goal, start);
}

ConsoleReply AgentRunner::runAction(AgentRunContext &context, const QString &payload)
{
    if (payload.isEmpty())
        return ConsoleReply::text(QString::fromLatin1(NoActionText));
    // The payload goes into the snippet as it stands, so it must be plain
    // base64 of a JSON object; anything else never reaches the runtime.
    const auto action = SuggestedActions::decodeActionPayload(payload);
    if (!action)
        return card(agentDisplayName(), QStringLiteral("__action: the action payload is not a suggested action."));
    if (const auto message = ensureConfigured(context))
        return card(agentDisplayName(), *message);
    if (context.runStarting)
        context.runStarting();
    const QString reply
        = sendConfigured(context, QStringLiteral("import agent_ios\nagent_ios.run_action(\"")
                                      + withoutLooserPermission(*action, payload) + QStringLiteral("\")"));
    const OutputMarkers::Consumed consumed = OutputMarkers::consumeOutputMarkers(reply, context.usage);
    ConsoleReply result = ConsoleReply::card(ReplyCard::renderAgentOutput(consumed.text));
    result.parts += imageParts(consumed.images);
    result.actions = SuggestedActions::parseSuggestedActions(consumed.text);
    if (isBridgeFailure(reply))
        result.error = reply;
    return result;
}

namespace {

bool showsDesignShownBy(const ConsoleReply &reply, const QList<ConsoleEffect> &earlier)
{
    for (const ConsoleEffect &effect : reply.effects) {
        const auto *shown = std::get_if<ConsoleEffects::ShowDesign>(&effect);
        if (!shown)
            continue;
        for (const ConsoleEffect &before : earlier) {
            const auto *same = std::get_if<ConsoleEffects::ShowDesign>(&before);
            if (same && same->file == shown->file)
                return true;
        }
    }
    return false;
}

} // namespace

ConsoleReply AgentRunner::afterAgentRun(AgentRunContext &context, const QString &reply, const QString &prompt,
                                        const QDateTime &start)
{
    const AgentRunSeams &seams = m_seams;
    const OutputMarkers::Consumed consumed = OutputMarkers::consumeOutputMarkers(reply, context.usage);
    const ConsoleReply pickedUp = seams.pickUpBugReport ? seams.pickUpBugReport(start) : ConsoleReply();
    if (seams.autoCommitAfterRun)
        seams.autoCommitAfterRun(context, prompt);
    const QList<ConsoleEffect> hookEffects
        = seams.fireAfterReplyHooks ? seams.fireAfterReplyHooks(*this, context) : QList<ConsoleEffect>();

    ConsoleReply result = ConsoleReply::card(ReplyCard::renderAgentOutput(consumed.text));
    result.effects += pickedUp.effects + hookEffects;
    if (seams.extraCard) {
        const ConsoleReply extra = seams.extraCard(context, start);
        // A screen an after-reply hook wrote is shown by the hook's run already.
        if (!showsDesignShownBy(extra, hookEffects))
            result.append(extra);
    }
    if (reply.contains(QLatin1String(NeedsRemoteMode))) {
        const QString hint = context.snapshot.remoteModeHint.value_or(QString::fromUtf8(DefaultRemoteHint));
        result.parts.append(ReplyPart::card(
            commandCard(QStringLiteral("remote"),
                        QStringLiteral("ℹ️ Why ‘run’ didn’t execute on a laptop:\n\n") + hint)));
    }
    result.parts += imageParts(consumed.images);
    if (isBridgeFailure(reply))
        result.error = reply;
    return result;
}
