#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class PythonBridge;
class UsageStore;
class QTimer;
class SettingsStore;
class UserDefaults;

// Says one short line when the user has stepped away: after the chosen
// number of idle minutes, and again at most once per that many minutes while
// the idleness lasts. The line is generated (by the on-device model when one
// is loaded, else by the agent runtime under a daily cap) or picked from a
// few fixed nudges. Main thread only.
class IdleCompanion : public QObject
{
    Q_OBJECT

public:
    struct Context
    {
        std::optional<QString> project;
        int openTodos = 0;
        bool hasHistory = false;
        bool isBusy = true;
    };

    // What the companion reaches outside itself; tests replace each one.
    struct Seams
    {
        std::function<QDateTime()> now;
        // Runs a snippet in the agent runtime and gives back what it printed.
        std::function<QCoro::Task<QString>(QString code)> runPython;
        // Counts and removes the usage lines of a printed answer.
        std::function<QString(const QString &printed)> consumeUsage;
        // The on-device model's remark, when one is loaded (none: not loaded).
        std::function<bool()> isOnDeviceLoaded;
        std::function<QCoro::Task<QString>(QString prompt)> onDeviceLine;
        std::function<void(const QString &line)> speakSpontaneous;
        // A uniform pick below `count`.
        std::function<int(int count)> pick;
        std::function<UserDefaults &()> accountDefaults;
        std::function<SettingsStore &()> settings;

        // The real ones, over the program's settings and runtime bridge
        // (which outlive the companion), counting the usage of its lines in
        // `usage`.
        static Seams defaults(SettingsStore &settings, UsageStore &usage, PythonBridge &bridge);
    };

    static constexpr int TickMs = 20000;
    static constexpr int RecentLimit = 4;
    static constexpr auto DayKey = "idleChat.day";
    static constexpr auto CountKey = "idleChat.count";
    static const QString GuideText;

    // The program's one companion is made by the composition root.
    explicit IdleCompanion(Seams seams, QObject *parent = nullptr);

    // Seams the application fills once its services exist.
    void setSpeaker(std::function<void(const QString &line)> speak);
    void setOnDeviceModel(std::function<bool()> isLoaded, std::function<QCoro::Task<QString>(QString prompt)> line);

    // The conversation screen's view of what is open; until one is set, the
    // companion sees a busy, empty session and says nothing.
    void setContextProvider(std::function<Context()> provider);
    void start();
    void stop();
    bool isRunning() const;

    void tick();
    // The user sent a line: the idle time starts again, and a generated line
    // still on its way is not said.
    void recordActivity();
    int countToday() const;

    QStringList cannedCandidates(const Context &context) const;
    std::optional<QString> cannedLine(const Context &context) const;
    QCoro::Task<std::optional<QString>> generatedLine(Context context);
    static QString requestText(const Context &context, const QStringList &recent);
    static QString snippet(const QString &guide, const QString &request);
    static std::optional<QString> cleanGeneratedLine(const QString &text);
    void say(const QString &line);

    QStringList recent() const { return m_recent; }
    QDateTime lastActivity() const { return m_lastActivity; }
    std::optional<QDateTime> lastSpokenAt() const { return m_lastSpokenAt; }

private:
    QDateTime now() const;
    QString today() const;
    QCoro::Task<> speakGenerated(Context context);

    Seams m_seams;
    std::function<Context()> m_context;
    QPointer<QTimer> m_timer;
    QDateTime m_lastActivity;
    std::optional<QDateTime> m_lastSpokenAt;
    QStringList m_recent;
    // Moves on with every sign of the user; a generated line asked for under
    // an older value arrives too late.
    quint64 m_activity = 0;
};
