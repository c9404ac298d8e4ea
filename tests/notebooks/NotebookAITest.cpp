#include "notebooks/NotebookAI.h"

#include "config/AccountScope.h"
#include "config/SettingsStore.h"
#include "project/ChildEnvironment.h"
#include "runtime/AgentConfiguration.h"
#include "runtime/ConsoleRequest.h"
#include "runtime/PythonBridge.h"
#include "secrets/SecretStore.h"
#include "support/FakeRuntime.h"
#include "support/TestServices.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QUuid>
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>

namespace vantle::test {
namespace {

QString decodedArgument(const QJsonValue &value)
{
    return QString::fromUtf8(QByteArray::fromBase64(value.toString().toLatin1()));
}

QStringList cellsOf(int count, int length)
{
    QStringList cells;
    for (int i = 0; i < count; ++i)
        cells.append(QString(length, QChar(u'a' + i % 26)));
    return cells;
}

TEST(NotebookAIContextTest, keeps_the_last_twelve_cells_within_the_limits)
{
    const QString separator = u"\n\n# ── next cell ──\n\n"_qs;
    // 20 cells: the last 12 only; an empty one adds no separator.
    QStringList twenty;
    for (int i = 0; i < 20; ++i)
        twenty.append(i == 15 ? QString() : u"c%1"_qs.arg(i));
    QStringList expected;
    for (int i = 8; i < 20; ++i) {
        if (i != 15)
            expected.append(u"c%1"_qs.arg(i));
    }
    EXPECT_EQ(NotebookAI::context(twenty), expected.join(separator));

    // A 5000-character cell gives its first 1200 characters and the mark.
    EXPECT_EQ(NotebookAI::context({QString(5000, u'x')}), QString(1200, u'x') + u"\n# …"_qs);

    struct Case
    {
        QStringList cells;
        int kept;
    };
    const Case cases[] = {
        {cellsOf(5, 5000), 4}, // 4 × 1204 = 4816; the fifth would leave −20
        {cellsOf(6, 1000), 5}, // the sixth would leave exactly 0
        {cellsOf(3, 100), 3},
        {{}, 0},
    };
    for (const Case &c : cases) {
        const QString text = NotebookAI::context(c.cells);
        EXPECT_EQ(c.kept == 0 ? 0 : text.count(separator) + 1, c.kept) << c.cells.size();
    }
    // Lengths are counted in characters as a reader sees them.
    const QString flags = QString(1300, u'x').replace(0, 1, u"🇫🇷"_qs);
    EXPECT_TRUE(NotebookAI::context({flags}).startsWith(u"🇫🇷"_qs + QString(1199, u'x') + u"\n# …"_qs));
}

TEST(NotebookAIReplyTest, reads_the_last_reply_line)
{
    using R = NotebookAI::Result;
    const std::pair<QString, R> cases[] = {
        {u"thinking…\n@@AICELL@@{\"code\": \"x = 2\\n\"}\n"_qs, R::success(u"x = 2\n"_qs)},
        {u"@@AICELL@@{\"code\": \"x\", \"error\": \"quota\"}"_qs, R::failure(u"quota"_qs)},
        {u"@@AICELL@@{\"code\": \"x\", \"error\": null}"_qs, R::success(u"x"_qs)},
        {u"@@AICELL@@{\"code\": \"\"}"_qs, R::success(u""_qs)},
        {u"@@AICELL@@{\"other\": 1}"_qs, R::failure(u"The model returned nothing to put in the cell."_qs)},
        {u"@@AICELL@@{\"code\": \"a\"}\n@@AICELL@@nope"_qs, R::failure(u"Could not read the model's reply."_qs)},
        {u"  Traceback\n  ValueError  \n"_qs, R::failure(u"Traceback\n  ValueError"_qs)},
        {u"python3: interpreter unavailable"_qs, R::failure(u"python3: interpreter unavailable"_qs)},
        {u""_qs, R::failure(u"No reply from the model."_qs)},
    };
    for (const auto &[output, expected] : cases) {
        const R result = NotebookAI::parseReply(output);
        EXPECT_EQ(result.code, expected.code) << output.toStdString();
        EXPECT_EQ(result.error, expected.error) << output.toStdString();
    }
}

// A rewrite through the program's one notebook dispatcher and the shared
// bridge to the fake runtime, in an account scope of its own.
class NotebookAIRewriteTest : public ::testing::Test
{
protected:
    vantle::test::TestServices services;

    void SetUp() override
    {
        FakeRuntime::shared();
        ChildEnvironment::resetForTesting();
        setActiveAccountScope(services.accountScope(),
                              u"acct-"_qs + QUuid::createUuid().toString(QUuid::Id128).left(12));
        QCoreApplication::processEvents();
        settings().selectProvider(Provider::claude);
        settings().setModel(u"claude-sonnet-4-6"_qs);
    }
    void TearDown() override
    {
        deleteSecret(scopedSecretName(u"claude"_qs));
        FakeRuntime::shared().setScript({});
    }
    SettingsStore &settings() const { return services.settings(); }

    NotebookAI ai() const
    {
        const SettingsStore &settings = services.settings();
        return NotebookAI(services.bridge(), NotebookAI::through(services.notebookDispatcher(), [&settings] {
                              AgentConfigSources sources;
                              ConsoleSnapshot snapshot;
                              snapshot.settings = AgentConfiguration::snapshot(settings, sources);
                              snapshot.inputs = AgentConfiguration::gatherInputs(sources);
                              return snapshot;
                          }));
    }
    static qsizetype rewrites() { return FakeRuntime::shared().calls(u"nb_ai"_qs, u"rewrite"_qs).size(); }
};

TEST_F(NotebookAIRewriteTest, the_model_reply_becomes_the_new_cell_text)
{
    settings().setAPIKey(u"sk-ant-AAAA"_qs, Provider::claude);
    FakeRuntime::shared().setAnswer(u"nb_ai.rewrite"_qs, u"@@AICELL@@{\"code\": \"df.plot()\\n\"}"_qs);
    const qsizetype before = rewrites();

    const NotebookAI::Result result
        = QCoro::waitFor(ai().rewrite(u"df.show()"_qs, u"plot it"_qs, {u"import pandas"_qs, u""_qs, u"df = 1"_qs}));
    EXPECT_EQ(result.code, u"df.plot()\n"_qs);
    EXPECT_EQ(result.error, std::nullopt);

    const auto calls = FakeRuntime::shared().calls(u"nb_ai"_qs, u"rewrite"_qs);
    ASSERT_EQ(calls.size(), before + 1);
    const QJsonArray args = calls.last().value(u"args").toArray();
    EXPECT_EQ(decodedArgument(args.at(0)), u"df.show()"_qs);
    EXPECT_EQ(decodedArgument(args.at(1)), u"plot it"_qs);
    EXPECT_EQ(decodedArgument(args.at(2)), u"import pandas\n\n# ── next cell ──\n\ndf = 1"_qs);
    EXPECT_FALSE(FakeRuntime::shared().calls(u"agent_ios"_qs, u"configure"_qs).isEmpty()) << "configured first";
}

TEST_F(NotebookAIRewriteTest, a_missing_key_gives_the_dispatcher_message_and_sends_no_snippet)
{
    deleteSecret(scopedSecretName(u"claude"_qs));
    const qsizetype before = rewrites();
    const NotebookAI::Result result = QCoro::waitFor(ai().rewrite(u"x"_qs, u"y"_qs, {}));
    ASSERT_TRUE(result.error);
    EXPECT_TRUE(result.error->startsWith(u"No API key for "_qs)) << result.error->toStdString();
    EXPECT_EQ(result.code, std::nullopt);
    EXPECT_EQ(rewrites(), before);
}

} // namespace
} // namespace vantle::test
