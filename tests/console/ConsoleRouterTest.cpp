#include "console/ConsoleLineClassification.h"
#include "runtime/ConsoleRouter.h"
#include "runtime/PythonBridge.h"
#include "support/FakeRuntime.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

class ConsoleRouterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString folder = project.path();
        bridge.setWorkingFolderProvider([folder] { return folder; });
    }
    std::optional<QString> route(const QString &line, const QString &key)
    {
        return QCoro::waitFor(routeLineViaAgentRuntime(bridge, line, consoleCommandWordList(), key));
    }

    FakeRuntime runtime;
    TempProject project;
    PythonBridge bridge;
};

} // namespace

TEST_F(ConsoleRouterTest, without_a_decision_model_key_the_runtime_is_not_asked)
{
    runtime.setAnswer(u"agent_ios.route"_qs, u"@@ROUTE@@ agent\n"_qs);
    EXPECT_EQ(route(u"find crashes"_qs, QString()), std::nullopt);
    EXPECT_EQ(bridge.generation(), 0);
    EXPECT_TRUE(runtime.calls(u"agent_ios"_qs, u"route"_qs).isEmpty());
}

TEST_F(ConsoleRouterTest, the_first_usable_marker_line_decides)
{
    struct Case
    {
        QString reply;
        std::optional<QString> answer;
    };
    const Case cases[] = {
        {u"@@ROUTE@@ shell\n"_qs, u"shell"_qs},
        {u"@@ROUTE@@shell\n"_qs, u"shell"_qs},
        {u"thinking…\n@@ROUTE@@ maybe\n@@ROUTE@@ agent\n"_qs, u"agent"_qs},
        {u"@@ROUTE@@ \n"_qs, std::nullopt},
        {u"no marker at all\n"_qs, std::nullopt},
    };
    for (const Case &c : cases) {
        runtime.setAnswer(u"agent_ios.route"_qs, c.reply);
        EXPECT_EQ(route(u"grep main src"_qs, u"key"_qs), c.answer) << c.reply.toStdString();
    }
}

TEST_F(ConsoleRouterTest, sends_the_line_and_the_sorted_command_words_in_base64)
{
    runtime.setAnswer(u"agent_ios.route"_qs, u"@@ROUTE@@ agent\n"_qs);
    const QString line = u"echo \"quoted\" ünïcode"_qs;
    EXPECT_EQ(route(line, u"key"_qs), u"agent"_qs);
    const auto calls = runtime.calls(u"agent_ios"_qs, u"route"_qs);
    ASSERT_EQ(calls.size(), 1);
    const QJsonArray args = calls.first().value(u"args"_qs).toArray();
    ASSERT_EQ(args.size(), 2);
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(args.at(0).toString().toLatin1())), line);
    QStringList words = consoleCommandWordList();
    words.sort();
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(args.at(1).toString().toLatin1())), words.join(u','));
}

TEST_F(ConsoleRouterTest, a_bridge_failure_is_no_answer)
{
    runtime.setAnswer(u"agent_ios.route"_qs, QJsonObject{{u"steps"_qs, QJsonArray{QJsonObject{{u"exit"_qs, 3}}}}});
    EXPECT_EQ(route(u"grep main src"_qs, u"key"_qs), std::nullopt);
}
