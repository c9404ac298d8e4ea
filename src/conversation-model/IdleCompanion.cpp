#include "conversation-model/IdleCompanion.h"

#include "accounts/UsageStore.h"
#include "config/AccountScope.h"
#include "config/SettingsStore.h"
#include "core/Graphemes.h"
#include "platform/UserDefaults.h"
#include "runtime/PythonBridge.h"
#include "runtime/PythonLiteral.h"

#include <QRandomGenerator>
#include <QTimer>

namespace {

QString titleCase(const QString &text)
{
    QStringList words = text.split(QLatin1Char(' '));
    for (QString &word : words) {
        if (!word.isEmpty())
            word = word.left(1).toUpper() + word.mid(1).toLower();
    }
    return words.join(QLatin1Char(' '));
}

bool hasProject(const IdleCompanion::Context &context)
{
    return context.project && !context.project->isEmpty();
}

} // namespace

const QString IdleCompanion::GuideText = QStringLiteral(
    "You are a coding assistant's voice while its user is away from the keyboard. You say ONE short, warm, spoken "
    "sentence — under 20 words, no markdown, no lists, no emoji. Never invent facts about their code or their day.");

IdleCompanion::Seams IdleCompanion::Seams::defaults(SettingsStore &settings, UsageStore &usage, PythonBridge &bridge)
{
    Seams seams;
    seams.now = [] { return QDateTime::currentDateTime(); };
    PythonBridge *runtime = &bridge;
    seams.runPython = [runtime](QString code) { return runPythonAsync(*runtime, std::move(code)); };
    UsageStore *counted = &usage;
    seams.consumeUsage = [counted](const QString &printed) { return counted->consumeMarkers(printed); };
    seams.isOnDeviceLoaded = [] { return false; };
    seams.speakSpontaneous = [](const QString &) {};
    seams.pick = [](int count) { return int(QRandomGenerator::global()->bounded(count)); };
    seams.accountDefaults = []() -> UserDefaults & { return scopedDefaults(); };
    seams.settings = [&settings]() -> SettingsStore & { return settings; };
    return seams;
}

IdleCompanion::IdleCompanion(Seams seams, QObject *parent)
    : QObject(parent)
    , m_seams(std::move(seams))
    , m_context([] { return Context{}; })
    , m_lastActivity(now())
{
}

void IdleCompanion::setSpeaker(std::function<void(const QString &)> speak)
{
    m_seams.speakSpontaneous = std::move(speak);
}

void IdleCompanion::setOnDeviceModel(std::function<bool()> isLoaded, std::function<QCoro::Task<QString>(QString)> line)
{
    m_seams.isOnDeviceLoaded = std::move(isLoaded);
    m_seams.onDeviceLine = std::move(line);
}

void IdleCompanion::setContextProvider(std::function<Context()> provider)
{
    m_context = provider ? std::move(provider) : [] { return Context{}; };
}

QDateTime IdleCompanion::now() const
{
    return m_seams.now();
}

QString IdleCompanion::today() const
{
    return now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
}

void IdleCompanion::start()
{
    if (m_timer)
        return;
    m_timer = new QTimer(this);
    m_timer->setInterval(TickMs);
    connect(m_timer, &QTimer::timeout, this, &IdleCompanion::tick);
    m_timer->start();
}

void IdleCompanion::stop()
{
    delete m_timer;
}

bool IdleCompanion::isRunning() const
{
    return m_timer;
}

void IdleCompanion::recordActivity()
{
    m_lastActivity = now();
    ++m_activity;
}

void IdleCompanion::tick()
{
    SettingsStore &settings = m_seams.settings();
    if (!settings.idleChat() || (!settings.speakReplies() && !settings.voiceOnlyOutput()))
        return;
    const Context context = m_context();
    if (context.isBusy) {
        recordActivity();
        return;
    }
    const qint64 idleSeconds = qint64(settings.idleChatMinutes()) * 60;
    const QDateTime current = now();
    if (m_lastActivity.secsTo(current) < idleSeconds)
        return;
    if (m_lastSpokenAt && m_lastSpokenAt->secsTo(current) < idleSeconds)
        return;
    if (settings.idleChatAI()) {
        m_lastSpokenAt = current;
        speakGenerated(context);
        return;
    }
    if (const auto line = cannedLine(context)) {
        m_lastSpokenAt = current;
        say(*line);
    }
}

QCoro::Task<> IdleCompanion::speakGenerated(Context context)
{
    QPointer<IdleCompanion> self(this);
    const quint64 askedAt = m_activity;
    const std::optional<QString> line = co_await generatedLine(context);
    // Gone, or the user came back while the line was being made: say nothing.
    if (!self || self->m_activity != askedAt)
        co_return;
    if (line)
        self->say(*line);
    else if (const auto canned = self->cannedLine(context))
        self->say(*canned);
}

int IdleCompanion::countToday() const
{
    UserDefaults &defaults = m_seams.accountDefaults();
    if (defaults.value(QString::fromLatin1(DayKey)).toString() != today())
        return 0;
    return defaults.value(QString::fromLatin1(CountKey)).toInt();
}

QStringList IdleCompanion::cannedCandidates(const Context &context) const
{
    QStringList candidates;
    if (context.openTodos >= 1) {
        const QString items = context.openTodos == 1 ? QStringLiteral("one item")
                                                     : QString::number(context.openTodos) + QStringLiteral(" items");
        candidates << QStringLiteral("There's still ") + items
                          + QStringLiteral(" on the list. Want me to pick up the next one?")
                   << titleCase(items) + QStringLiteral(" left to go whenever you're ready.");
    }
    if (hasProject(context)) {
        candidates << QStringLiteral("Still on ") + *context.project
                          + QStringLiteral(". Say the word and I'll carry on.")
                   << QStringLiteral("I've got ") + *context.project
                          + QStringLiteral(" open here when you want to get back to it.");
    }
    if (context.hasHistory)
        candidates << QStringLiteral("I'm here when you need me.")
                   << QStringLiteral("Take your time. Just say what you need next.");
    else
        candidates << QStringLiteral("Tell me what you'd like to build and I'll get started.")
                   << QStringLiteral("Ready when you are.");
    return candidates;
}

std::optional<QString> IdleCompanion::cannedLine(const Context &context) const
{
    QStringList fresh;
    for (const QString &candidate : cannedCandidates(context)) {
        if (!m_recent.contains(candidate))
            fresh << candidate;
    }
    if (fresh.isEmpty())
        return std::nullopt;
    return fresh.at(std::clamp(m_seams.pick(int(fresh.size())), 0, int(fresh.size()) - 1));
}

QString IdleCompanion::requestText(const Context &context, const QStringList &recent)
{
    QStringList facts;
    if (hasProject(context))
        facts << QStringLiteral("open project: ") + *context.project;
    if (context.openTodos > 0)
        facts << QString::number(context.openTodos) + QStringLiteral(" unfinished task(s)");
    if (!context.hasHistory)
        facts << QStringLiteral("the session has not started yet");
    const QString situation
        = context.hasHistory && facts.isEmpty()
              ? QStringLiteral(".")
              : QStringLiteral(", given: ") + facts.join(QStringLiteral("; ")) + QStringLiteral(".");
    const QString avoid = recent.isEmpty() ? QStringLiteral("(nothing yet)") : recent.join(QStringLiteral(" / "));
    return QStringLiteral("Say one friendly line to someone who has paused mid-session") + situation
           + QStringLiteral(" It can nudge them back to the work, or just be a pleasant aside.")
           + QStringLiteral(" Do not repeat any of these: ") + avoid;
}

// Both texts travel only as base64, whatever they hold.
QString IdleCompanion::snippet(const QString &guide, const QString &request)
{
    return QStringLiteral("import agent_ios\nagent_ios.complete(") + PythonLiteral::base64(guide) + QStringLiteral(", ")
           + PythonLiteral::base64(request) + QStringLiteral(")");
}

QCoro::Task<std::optional<QString>> IdleCompanion::generatedLine(Context context)
{
    const QString request = requestText(context, m_recent);
    if (m_seams.isOnDeviceLoaded && m_seams.isOnDeviceLoaded() && m_seams.onDeviceLine) {
        const QString answer = co_await m_seams.onDeviceLine(GuideText + QStringLiteral("\n\n") + request);
        co_return cleanGeneratedLine(answer);
    }
    SettingsStore &settings = m_seams.settings();
    const int count = countToday();
    if (count >= settings.idleChatDailyCap())
        co_return std::nullopt;
    // Counted before asking, so a request that fails still counts.
    UserDefaults &defaults = m_seams.accountDefaults();
    defaults.setValue(QString::fromLatin1(DayKey), today());
    defaults.setValue(QString::fromLatin1(CountKey), count + 1);
    QPointer<IdleCompanion> self(this);
    const QString printed = co_await m_seams.runPython(snippet(GuideText, request));
    if (!self)
        co_return std::nullopt;
    const QString answer = m_seams.consumeUsage(printed);
    if (answer.startsWith(QLatin1String("ERROR")) || answer.startsWith(QLatin1String("Agent not configured")))
        co_return std::nullopt;
    co_return cleanGeneratedLine(answer);
}

std::optional<QString> IdleCompanion::cleanGeneratedLine(const QString &text)
{
    QString line = text.trimmed();
    line = line.left(line.indexOf(QLatin1Char('\n')) < 0 ? line.size() : line.indexOf(QLatin1Char('\n')));
    static const QString strip = QStringLiteral("\"'`* ");
    qsizetype from = 0;
    qsizetype to = line.size();
    while (from < to && strip.contains(line.at(from)))
        ++from;
    while (to > from && strip.contains(line.at(to - 1)))
        --to;
    line = line.mid(from, to - from);
    const qsizetype length = graphemeCount(line);
    if (length <= 1 || length >= 201)
        return std::nullopt;
    return line;
}

void IdleCompanion::say(const QString &line)
{
    m_recent.append(line);
    while (m_recent.size() > RecentLimit)
        m_recent.removeFirst();
    m_seams.speakSpontaneous(line);
}
