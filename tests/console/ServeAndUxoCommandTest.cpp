#include "DispatcherTestSupport.h"

#include "accounts/ServerStore.h"
#include "accounts/UsageStore.h"
#include "console/ServeCommand.h"

#include <QJsonArray>

namespace vantle::test {
namespace {

// serve and uxo against the fake runtime's server_ios and agent modules.
class ServeAndUxoCommandTest : public DispatcherTest
{
protected:
    void SetUp() override
    {
        DispatcherTest::SetUp();
        stores.previewServer.resetForTesting();
    }
    void TearDown() override
    {
        DispatcherTest::TearDown();
        stores.previewServer.resetForTesting();
    }

    ConsoleSnapshot snapshot() override
    {
        ConsoleSnapshot snapshot;
        snapshot.settings.uxoKey = uxoKey;
        return snapshot;
    }

    QJsonArray lastArgs(const QString &module, const QString &function) const
    {
        const QList<QJsonObject> calls = runtime.calls(module, function);
        return calls.isEmpty() ? QJsonArray() : calls.last().value(u"args"_qs).toArray();
    }

    QString uxoKey;
};

TEST_F(ServeAndUxoCommandTest, serve_starts_the_project_app_and_points_the_preview_at_it)
{
    project.write(u"app.py"_qs, "app = None\n");
    project.write(u".venv/pyvenv.cfg"_qs, "home = /usr/bin\n");
    project.mkdir(u".venv/lib/python3.12/site-packages"_qs);
    ASSERT_TRUE(runPlain(u"venv activate .venv"_qs).startsWith(u"Activated .venv"_qs));
    runtime.setAnswer(u"server_ios.start"_qs, u"starting\n  @@SERVE@@  http://127.0.0.1:5005/?a=1&b=2  \nready"_qs);

    const QString page = pageOf(run(u"serve"_qs));
    EXPECT_TRUE(page.contains(u"<div class='hd'>🐍 Python server running</div>\n  <p><b>"
                              "http://127.0.0.1:5005/?a=1&amp;b=2</b></p>"_qs));
    const QJsonArray args = lastArgs(u"server_ios"_qs, u"start"_qs);
    EXPECT_EQ(args, (QJsonArray{project.filePath(u"app.py"_qs), u"5005"_qs}));
    const QJsonObject env = runtime.calls(u"server_ios"_qs, u"start"_qs).last().value(u"env"_qs).toObject();
    EXPECT_EQ(env.value(u"VANTLE_SITE_PACKAGES"_qs).toString(),
              project.filePath(u".venv/lib/python3.12/site-packages"_qs));
    ASSERT_TRUE(waitUntil([this] { return stores.previewServer.reloadToken() == 1; }));
    EXPECT_EQ(stores.previewServer.url(), QUrl(u"http://127.0.0.1:5005/?a=1&b=2"_qs));

    runtime.setAnswer(u"server_ios.status"_qs, u"@@SERVE@@ http://127.0.0.1:5005/"_qs);
    EXPECT_EQ(runPlain(u"serve status"_qs), u"http://127.0.0.1:5005/"_qs);
    EXPECT_EQ(runPlain(u"serve stop"_qs), u"stopped"_qs);
    ASSERT_TRUE(waitUntil([this] { return !stores.previewServer.url(); }));
    runtime.setAnswer(u"server_ios.status"_qs, u""_qs);
    EXPECT_EQ(runPlain(u"serve status"_qs), u"not running"_qs);
    EXPECT_EQ(stores.previewServer.reloadToken(), 1);
}

TEST_F(ServeAndUxoCommandTest, serve_sends_nothing_for_a_missing_script_and_keeps_odd_paths_whole)
{
    EXPECT_EQ(runPlain(u"serve"_qs),
              u"app.py not found. Create a Flask app first, e.g.\n  agent build a Flask todo API in app.py"_qs);
    EXPECT_TRUE(runtime.calls(u"server_ios"_qs).isEmpty());

    // A file name with a line break and a quote reaches the runtime unchanged.
    const QString odd = u"we\"ird\nname.py"_qs;
    project.write(odd, "app = None\n");
    runtime.setAnswer(u"server_ios.start"_qs, u"Traceback: no app"_qs);
    EXPECT_EQ(runPlain(u"serve "_qs + odd).trimmed(), u"Traceback: no app"_qs);
    EXPECT_EQ(lastArgs(u"server_ios"_qs, u"start"_qs).at(0).toString(), project.filePath(odd));
    const QJsonObject env = runtime.calls(u"server_ios"_qs, u"start"_qs).last().value(u"env"_qs).toObject();
    EXPECT_EQ(env.value(u"VANTLE_SITE_PACKAGES"_qs).toString(u"unset"_qs), QString());
}

TEST_F(ServeAndUxoCommandTest, only_a_web_address_reaches_the_preview)
{
    project.write(u"app.py"_qs, "app = None\n");
    struct Case
    {
        QString printed;
        QString shown; // the plain card's text; empty for the running card
        std::optional<QUrl> url;
        int reloads;
    };
    const QList<Case> cases{
        {u"@@SERVE@@ https://localhost:5005/"_qs, {}, QUrl(u"https://localhost:5005/"_qs), 1},
        {u"@@SERVE@@ ws://localhost:5005/"_qs, u"ws://localhost:5005/"_qs, std::nullopt, 0},
        {u"@@SERVE@@ http://[broken"_qs, {}, std::nullopt, 1},
        {u"@@SERVE@@ http:/no-host"_qs, {}, std::nullopt, 1},
    };
    for (const Case &c : cases) {
        stores.previewServer.resetForTesting();
        runtime.setAnswer(u"server_ios.start"_qs, c.printed);
        const ConsoleReply reply = run(u"serve"_qs);
        // A marker after the reply's own hops: the store has seen them all.
        run(u"echo settled"_qs);
        QCoreApplication::processEvents();
        if (c.shown.isEmpty())
            EXPECT_TRUE(pageOf(reply).contains(u"Python server running"_qs)) << c.printed.toStdString();
        else
            EXPECT_EQ(cardOutput(reply), c.shown) << c.printed.toStdString();
        EXPECT_TRUE(waitUntil([&] { return stores.previewServer.reloadToken() == c.reloads; }))
            << c.printed.toStdString();
        EXPECT_EQ(stores.previewServer.url(), c.url) << c.printed.toStdString();
    }
}

TEST_F(ServeAndUxoCommandTest, uxo_answers_usage_nothing_to_ask_or_the_decision_models_answer)
{
    const QString usage = CommandDispatcher::uxoUsage();
    EXPECT_EQ(cardOutput(run(u"uxo"_qs)), usage);
    EXPECT_EQ(cardOutput(run(u"uxo maybe it rains"_qs)), usage);
    EXPECT_EQ(cardOutput(run(u"uxo is"_qs)), u"Nothing to ask."_qs);
    EXPECT_TRUE(runtime.calls(u"agent"_qs, u"uxo_direct"_qs).isEmpty());
    EXPECT_TRUE(usage.contains(u"\n  uxo rate trivial|moderate|hard :: how hard is adding dark mode?\n"_qs));

    uxoKey = u"orv-key"_qs;
    const qint64 tokensBefore = stores.usage.uxoTokens();
    // The runtime prints the usage line; the snippet prints the answer returned.
    runtime.setAnswer(
        u"agent.uxo_direct"_qs,
        QJsonObject{{u"steps"_qs,
                     QJsonArray{QJsonObject{{u"print"_qs, u"@@UXOUSAGE@@ {\"input_tokens\": 30, \"output_tokens\": 12, "
                                                          "\"cost_usd\": 0.001}"_qs}}}},
                    {u"return"_qs, u"go (0.81)\n\n  rust (0.19)"_qs}});
    const ConsoleReply reply = run(u"uxo PICK go | rust :: best for a small CLI?"_qs);
    ASSERT_EQ(reply.parts.size(), 1);
    EXPECT_EQ(reply.parts.first().kind, ReplyPart::Kind::text);
    EXPECT_EQ(reply.parts.first().content, u"go (0.81)\n  rust (0.19)"_qs);
    const QList<QJsonObject> calls = runtime.calls(u"agent"_qs, u"uxo_direct"_qs);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.first().value(u"args"_qs).toArray(),
              (QJsonArray{u"choice"_qs, u"best for a small CLI?"_qs, QJsonArray{u"go"_qs, u"rust"_qs}}));
    EXPECT_EQ(calls.first().value(u"env"_qs).toObject().value(u"ORVANE_API_KEY"_qs).toString(), u"orv-key"_qs);
    EXPECT_TRUE(waitUntil([&] { return stores.usage.uxoTokens() == tokensBefore + 42; }));

    runtime.setAnswer(u"agent.uxo_direct"_qs, QJsonObject{{u"return"_qs, u"  "_qs}});
    EXPECT_EQ(cardOutput(run(u"uxo is water is wet"_qs)), u"Uxo didn't answer."_qs);
}

} // namespace
} // namespace vantle::test
