#pragma once

#include "ModelTestSupport.h"

#include "console/CommandDispatcher.h"
#include "platform/AppPaths.h"
#include "project/ChildEnvironment.h"
#include "runtime/AgentRunner.h"
#include "runtime/PythonBridge.h"
#include "support/FakeRuntime.h"
#include "support/TestEnvironment.h"

#include <QJsonArray>
#include <QJsonObject>

namespace vantle::test {

// The settings a line runs with: a provider with a key, so that agent lines
// configure the runtime and reach it.
inline ConsoleSnapshot agentSnapshot(const QString &projectRoot)
{
    ConsoleSnapshot snapshot;
    snapshot.settings.provider = QStringLiteral("claude");
    snapshot.settings.model = QStringLiteral("claude-sonnet-4-6");
    snapshot.settings.key = QStringLiteral("sk-ant-test");
    snapshot.settings.thinking = QStringLiteral("off");
    snapshot.settings.permission = QStringLiteral("auto");
    snapshot.settings.replyStyle = QStringLiteral("detail");
    snapshot.inputs.projectRoot = projectRoot;
    return snapshot;
}

// A project, a bridge of its own on the fake runtime (started in the
// project) and models whose interpreter is the real console dispatcher with
// the real agent runner, as the application makes it.
class AgentTurnFixture : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        ChildEnvironment::resetForTesting();
        // The runtime is looked up where the fake runtime just pointed, whatever ran before.
        AppPaths::overrideForTesting(testHome());
        bridge = std::make_unique<PythonBridge>();
        const QString folder = project.path();
        bridge->setWorkingFolderProvider([folder] { return folder; });
    }
    void TearDown() override
    {
        model.reset();
        // The bridge goes next: a console line still running is let finish first.
        CommandDispatcher::waitForRetired(30000);
        bridge.reset();
        ProjectFixture::TearDown();
    }

    TerminalViewModel &makeModel()
    {
        ConversationServices services = log.services();
        services.routeLine = [this](QString line) -> QCoro::Task<std::optional<QString>> {
            routed.append(line);
            co_return routeAnswer;
        };
        const QString root = project.path();
        services.consoleSnapshot = [root] { return agentSnapshot(root); };
        PythonBridge *shared = bridge.get();
        model = std::make_unique<TerminalViewModel>(
            [shared] {
                CommandDispatcher::Parts parts;
                parts.agent = std::make_unique<AgentRunner>();
                return CommandDispatcher::start(*shared, std::move(parts));
            },
            services);
        return *model;
    }

    // Types a line and sends it as the screen does.
    void send(const QString &line)
    {
        model->composer().setInputText(line);
        model->composer().submit(false);
    }

    static QJsonObject steps(const QJsonArray &list, const QJsonValue &returned = QJsonValue())
    {
        QJsonObject answer{{QStringLiteral("steps"), list}};
        if (!returned.isNull())
            answer.insert(QStringLiteral("return"), returned);
        return answer;
    }
    static QJsonObject write(const QString &path, const QString &content)
    {
        return {{QStringLiteral("write"), path}, {QStringLiteral("content"), content}};
    }
    static QJsonObject waitFor(const QString &path, int timeoutMs = 15000)
    {
        return {{QStringLiteral("wait_for"), path}, {QStringLiteral("timeout_ms"), timeoutMs}};
    }
    static QJsonObject sleepMs(int ms) { return {{QStringLiteral("sleep_ms"), ms}}; }
    static QJsonObject print(const QString &text) { return {{QStringLiteral("print"), text}}; }
    static QJsonObject printFile(const QString &path) { return {{QStringLiteral("print_file"), path}}; }
    // Work in 50 ms steps for up to 30 s, looking for the stop request before
    // each step ("honour") or never ("ignore").
    static QJsonObject work(const QString &cancel, const QString &stopped = QString())
    {
        return {{QStringLiteral("work"), QJsonObject{{QStringLiteral("steps"), 600},
                                                     {QStringLiteral("step_ms"), 50},
                                                     {QStringLiteral("cancel"), cancel},
                                                     {QStringLiteral("stopped"), stopped}}}};
    }

    // The card lines of the transcript.
    QList<TerminalLine> cards() const
    {
        QList<TerminalLine> found;
        for (const TerminalLine &line : model->transcript().lines()) {
            if (line.html)
                found.append(line);
        }
        return found;
    }

    FakeRuntime runtime;
    std::unique_ptr<PythonBridge> bridge;
    std::unique_ptr<TerminalViewModel> model;
    QStringList routed;
    std::optional<QString> routeAnswer;
};

} // namespace vantle::test
