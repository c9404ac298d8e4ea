#pragma once

#include "ModelTestSupport.h"

#include "console/AgentRunHandler.h"
#include "console/CommandDispatcher.h"
#include "console/PythonBridge.h"
#include "console/SuggestedAction.h"
#include "conversation-model/CommandDispatcherConnection.h"
#include "core/ChildEnvironment.h"
#include "support/FakeRuntime.h"

#include <QJsonArray>
#include <QJsonObject>

namespace vantle::test {

// Answers agent lines the way the runtime's agent run does at its core: one
// agent_ios.send call through the interpreter's bridge, its printed text the
// answer. Records that the line ran the agent.
class RuntimeAgent : public AgentRunHandler
{
public:
    QString runAgent(CommandDispatcher &dispatcher, const QStringList &words, bool plan, bool) override
    {
        dispatcher.setLastRunWasAgent(true);
        return send(dispatcher, plan ? QStringLiteral("plan") : QStringLiteral("send"), words.join(u' '));
    }
    QString runAction(CommandDispatcher &dispatcher, const QString &payload) override
    {
        dispatcher.setLastRunWasAgent(true);
        return send(dispatcher, QStringLiteral("run_action"), payload);
    }
    QString runLoop(CommandDispatcher &dispatcher, const QStringList &words) override
    {
        dispatcher.setLastRunWasAgent(true);
        return send(dispatcher, QStringLiteral("run_loop_cmd"), words.join(u' '));
    }

    QList<SuggestedAction> lastActions() const override { return m_actions; }

private:
    QString send(CommandDispatcher &dispatcher, const QString &function, const QString &text)
    {
        const QString code = QStringLiteral("import agent_ios, base64\n"
                                            "r = agent_ios.%1(base64.b64decode(\"%2\").decode())\n"
                                            "print(r if r is not None else '', end='')")
                                 .arg(function, QString::fromLatin1(text.toUtf8().toBase64()));
        QString reply = dispatcher.bridge().run(code);
        m_actions = SuggestedActions::parseSuggestedActions(reply);
        QStringList kept;
        for (const QString &line : reply.split(u'\n')) {
            if (!line.trimmed().startsWith(QLatin1String(SuggestedActions::ActionsMarker)))
                kept.append(line);
        }
        reply = kept.join(u'\n');
        while (reply.endsWith(u'\n'))
            reply.chop(1);
        return reply;
    }

    QList<SuggestedAction> m_actions;
};

// A project, a bridge of its own on the fake runtime (started in the
// project) and models whose interpreter is the real console dispatcher.
class AgentTurnFixture : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        ChildEnvironment::resetForTesting();
        bridge = std::make_unique<PythonBridge>();
        const QString folder = project.path();
        bridge->setWorkingFolderProvider([folder] { return folder; });
        CommandDispatcher::setAgentRunHandlerFactory([] { return std::make_unique<RuntimeAgent>(); });
    }
    void TearDown() override
    {
        model.reset();
        CommandDispatcher::setAgentRunHandlerFactory({});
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
        PythonBridge *shared = bridge.get();
        model = std::make_unique<TerminalViewModel>(
            [shared] { return std::make_unique<CommandDispatcherConnection>(*shared); }, services);
        return *model;
    }

    // Types a line and sends it as the screen does.
    void send(const QString &line)
    {
        model->setInputText(line);
        model->submit(false);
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

    FakeRuntime runtime;
    std::unique_ptr<PythonBridge> bridge;
    std::unique_ptr<TerminalViewModel> model;
    QStringList routed;
    std::optional<QString> routeAnswer;
};

} // namespace vantle::test
