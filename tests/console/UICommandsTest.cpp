#include "DispatcherTestSupport.h"

#include "config/AccountScope.h"
#include "config/SettingsStore.h"
#include "console/UICommands.h"
#include "console/UIGenerationCommands.h"
#include "design/SpecNode.h"
#include "design/UISpecStore.h"
#include "ondevice/EdgeServer.h"
#include "platform/UserDefaults.h"
#include "project/AppRouter.h"
#include "runtime/AgentConfiguration.h"
#include "runtime/AgentRunner.h"
#include "secrets/SecretStore.h"
#include "support/HostileProject.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QThreadPool>
#include <QUuid>

namespace vantle::test {
namespace {

QString decodedPrompt(const QJsonValue &value)
{
    return QString::fromUtf8(QByteArray::fromBase64(value.toString().toLatin1()));
}

QByteArray screenSpecTitled(const char *title)
{
    return QByteArray("{\"title\": \"") + title + "\", \"root\": {\"type\": \"vstack\"}}";
}

// Fake runtime steps: files written one after another, each later than the last.
QJsonObject agentWritesFiles(const QList<std::pair<QString, QString>> &files, const QString &reply = u"Done."_qs)
{
    QJsonArray steps;
    for (const auto &[path, content] : files) {
        steps.append(QJsonObject{{u"write"_qs, path}, {u"content"_qs, content}});
        // File dates are coarse: a gap keeps "newest" unambiguous.
        steps.append(QJsonObject{{u"sleep_ms"_qs, 30}});
    }
    steps.append(QJsonObject{{u"print"_qs, reply}});
    return QJsonObject{{u"steps"_qs, steps}};
}

// A model that answers every prompt with one scripted reply.
class ScriptedModel : public EdgeLLM
{
public:
    explicit ScriptedModel(QString reply)
        : m_reply(std::move(reply))
    {
    }
    QString modelName() const override { return u"scripted"_qs; }
    void generate(const QString &, int, float, const TokenSink &onToken, const EdgeCancelToken &) override
    {
        onToken(m_reply);
    }
    ChatTemplateFamily templateFamily() const override { return ChatTemplateFamily::plain; }

private:
    QString m_reply;
};

// The `ui` family through the dispatcher, with the agent runner on the fake
// runtime and the after-run card the program installs.
class UICommandsTest : public DispatcherTest
{
protected:
    void SetUp() override
    {
        setActiveAccountScope(windowSettings.scope,
                              QStringLiteral("acct-") + QUuid::createUuid().toString(QUuid::Id128).left(12));
        QCoreApplication::processEvents();
        DispatcherTest::SetUp();
        SettingsStore &settings = windowSettings.settings;
        settings.selectProvider(Provider::claude);
        settings.setAPIKey(QStringLiteral("sk-ant-AAAA"), Provider::claude);
        settings.setUxoKey(QString());
        settings.setUiWebOnDevice(false);
        AgentRunSeams seams;
        seams.extraCard = &UICommands::afterRunCard;
        parts.agent = std::make_unique<AgentRunner>(std::move(seams));
        runtime.setAnswer(u"agent_ios.send"_qs, u"Done."_qs);
    }
    void TearDown() override
    {
        DispatcherTest::TearDown();
        edge.reset();
        deleteSecret(scopedSecretName(u"claude"_qs));
    }
    ConsoleSnapshot snapshot() override
    {
        ConsoleSnapshot snapshot;
        snapshot.settings = AgentConfiguration::snapshot(windowSettings.settings, sources);
        snapshot.inputs = AgentConfiguration::gatherInputs(sources);
        return snapshot;
    }
    // As the window takes it: the on-device host counts once its model is loaded.
    std::shared_ptr<const ConsoleWindowState> windowState() override
    {
        return ConsoleWindowState::fromStores(windowSettings.settings, stores.windowStores(),
                                              edge && !edge->backend()->isStub());
    }

    // Every prompt the agent got, in order.
    QStringList prompts() const
    {
        QStringList sent;
        for (const QJsonObject &call : runtime.calls(u"agent_ios"_qs, u"send"_qs))
            sent.append(decodedPrompt(call.value(u"args"_qs).toArray().at(0)));
        return sent;
    }
    void setModified(const QString &relative, const QDateTime &when) const
    {
        QFile file(project.filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    }
    // A model host whose loaded model answers with `reply`.
    void loadOnDeviceModel(const QString &reply)
    {
        QDir().mkpath(models.path());
        QFile file(models.filePath(u"scripted.litertlm"_qs));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("model");
        file.close();
        UserDefaults::standard().setValue(u"settings.model.edge"_qs, u"scripted"_qs);
        EdgeServer::Options options;
        options.folders = EdgeModelFolders{QString(), models.path()};
        options.liteRT = [reply](const QUrl &, int) { return std::make_shared<ScriptedModel>(reply); };
        edge = std::make_shared<EdgeServer>(options);
        edge->loadAtStart();
        ASSERT_TRUE(waitUntil([&] { return !edge->isLoading() && !edge->backend()->isStub(); }, 20000));
        parts.edgeServer = edge;
        windowSettings.settings.setUiWebOnDevice(true);
    }

    UISpecStore &store() { return stores.designSpecs; }
    int tab() const { return stores.router.tab(); }

    AgentConfigSources sources;
    QTemporaryDir models;
    std::shared_ptr<EdgeServer> edge;
};

TEST_F(UICommandsTest, ui_opens_the_newest_spec_or_names_the_default)
{
    const ConsoleReply none = run(u"ui"_qs);
    EXPECT_EQ(cardHeader(none), u"$ ui"_qs);
    EXPECT_EQ(cardOutput(none), u"No spec found at ui.json. Ask the agent to design a screen first, or run `ui list`."_qs);
    EXPECT_EQ(tab(), 0);

    const QDateTime before = QDateTime::currentDateTime().addSecs(-100);
    project.write(u"design/old.json"_qs, screenSpecTitled("Old"));
    project.write(u"screens/new.json"_qs, screenSpecTitled("New"));
    setModified(u"design/old.json"_qs, before);
    setModified(u"screens/new.json"_qs, before.addSecs(10));

    EXPECT_EQ(runPlain(u"ui"_qs), u"Loaded new.json — opening the Design tab."_qs);
    EXPECT_EQ(store().title(), u"New"_qs);
    EXPECT_EQ(store().currentFile(), u"screens/new.json"_qs);
    EXPECT_EQ(store().availableSpecs(), (QStringList{u"design/old.json"_qs, u"screens/new.json"_qs}));
    EXPECT_EQ(tab(), 2);
}

TEST_F(UICommandsTest, ui_name_looks_in_design_then_the_top_then_anywhere)
{
    project.write(u"screens/home.json"_qs, screenSpecTitled("walk"));
    run(u"ui home"_qs);
    EXPECT_EQ(store().title(), u"walk"_qs);
    project.write(u"home.json"_qs, screenSpecTitled("top"));
    run(u"ui home.json"_qs);
    EXPECT_EQ(store().title(), u"top"_qs);
    project.write(u"design/home.json"_qs, screenSpecTitled("design"));
    EXPECT_EQ(runPlain(u"ui home and more words"_qs), u"Loaded home.json — opening the Design tab."_qs);
    EXPECT_EQ(store().title(), u"design"_qs);

    project.write(u"mock"_qs, screenSpecTitled("path"));
    EXPECT_EQ(runPlain(u"ui ./mock"_qs), u"Loaded mock — opening the Design tab."_qs) << "a path gets no suffix";
    EXPECT_EQ(runPlain(u"ui LIST"_qs), u"No spec found at LIST.json. Ask the agent to design a screen first, or run "
                                       u"`ui list`."_qs);
}

TEST_F(UICommandsTest, a_user_named_path_outside_the_project_still_loads)
{
    // Console words split at blanks: a folder name without one.
    QTemporaryDir outside(QDir::tempPath() + u"/ui-outside-XXXXXX"_qs);
    QFile file(outside.filePath(u"a.json"_qs));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(screenSpecTitled("Outside"));
    file.close();

    EXPECT_EQ(runPlain(u"ui "_qs + file.fileName()), u"Loaded a.json — opening the Design tab."_qs);
    EXPECT_EQ(store().title(), u"Outside"_qs);
}

TEST_F(UICommandsTest, an_unreadable_spec_keeps_the_tab)
{
    project.write(u"design/notes.json"_qs, "not json at all");

    EXPECT_EQ(runPlain(u"ui notes"_qs),
              u"Could not load spec: Couldn't parse the spec as JSON (check for stray text or fences)."_qs);
    EXPECT_EQ(tab(), 0);
}

TEST_F(UICommandsTest, ui_list_names_screens_and_why_other_json_files_are_none)
{
    project.write(u"design/home.json"_qs, screenSpecTitled("Home"));
    project.write(u"screens/b.json"_qs, R"({"type": "text"})");
    project.write(u"data/config.json"_qs, R"({"b": 1, "a": 2})");
    project.write(u"arr.json"_qs, "[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]");
    project.write(u"db.json"_qs, R"({"main": {}})");
    project.write(u"sub/db.json"_qs, R"({})");
    project.write(u"logs/usage_logs/x.json"_qs, R"({})");
    project.write(u"node_modules/pkg/package.json"_qs, R"({})");

    const ConsoleReply reply = run(u"ui list"_qs);

    EXPECT_EQ(cardHeader(reply), u"$ ui list"_qs);
    EXPECT_EQ(cardOutput(reply), QStringList({
                                                 u"Screens (2):"_qs,
                                                 u"  ✓ design/home.json"_qs,
                                                 u"  ✓ screens/b.json"_qs,
                                                 QString(),
                                                 u"Other .json (not specs):"_qs,
                                                 u"  arr.json  —  ✗ not valid JSON (starts: “[1, 2, 3, 4, 5, 6, 7, 8,…”)"_qs,
                                                 u"  data/config.json  —  ✗ JSON but no UI node (keys: a, b)"_qs,
                                                 u"  sub/db.json  —  ✗ JSON but no UI node (keys: )"_qs,
                                                 QString(),
                                                 u"Load:  ui <file>   ·   New:  ui new <name>   ·   Rename:  ui rename "
                                                 u"<old> <new>   ·   Both:  ui both <name> <description>"_qs,
                                             })
                                     .join(u'\n'));
}

TEST_F(UICommandsTest, ui_list_without_specs_still_lists_other_files)
{
    project.write(u"notes.json"_qs, R"({"name": "x"})");

    EXPECT_TRUE(runPlain(u"ui list"_qs)
                    .startsWith(u"No recognized screen specs found in the project.\n\nOther .json (not specs):\n"
                                u"  notes.json  —  ✗ JSON but no UI node (keys: name)\n\nLoad:"_qs));
}

TEST_F(UICommandsTest, ui_clear_and_ui_new)
{
    project.write(u"design/home.json"_qs, screenSpecTitled("Home"));
    run(u"ui home"_qs);
    stores.router.setTab(0);

    EXPECT_EQ(runPlain(u"ui clear"_qs), u"Cleared the Design tab."_qs);
    EXPECT_EQ(store().root(), nullptr);
    EXPECT_EQ(store().currentFile(), std::nullopt);
    EXPECT_EQ(tab(), 0) << "clearing keeps the tab";

    const ConsoleReply created = run(u"ui new my  login"_qs);
    EXPECT_EQ(cardHeader(created), u"$ ui new"_qs);
    EXPECT_EQ(cardOutput(created), u"Created a blank screen “my login”. Opening the Design tab — add elements, then "
                                   u"Save to write design/my login.json."_qs);
    EXPECT_EQ(store().title(), u"my login"_qs);
    EXPECT_EQ(store().currentFile(), u"design/my login.json"_qs);
    ASSERT_NE(store().root(), nullptr);
    EXPECT_EQ(store().root()->toJSON(), (QJsonObject{{u"type"_qs, u"vstack"_qs}, {u"spacing"_qs, 12}}));
    EXPECT_FALSE(project.exists(u"design/my login.json"_qs));
    EXPECT_EQ(tab(), 2);

    EXPECT_EQ(runPlain(u"ui new"_qs), u"Usage: ui new <screen name>   (e.g. ui new login)"_qs);
}

TEST_F(UICommandsTest, ui_rename_moves_into_design_and_follows_the_open_screen)
{
    project.write(u"design/a-b.json"_qs, screenSpecTitled("AB"));
    run(u"ui a-b"_qs);
    stores.router.setTab(0);

    const ConsoleReply renamed = run(u"ui rename a/b c"_qs);

    EXPECT_EQ(cardHeader(renamed), u"$ ui rename"_qs);
    EXPECT_EQ(cardOutput(renamed), u"Renamed a-b.json → c.json in design/."_qs);
    EXPECT_FALSE(project.exists(u"design/a-b.json"_qs));
    EXPECT_TRUE(project.exists(u"design/c.json"_qs));
    EXPECT_EQ(store().currentFile(), u"design/c.json"_qs);
    EXPECT_TRUE(store().availableSpecs().contains(u"design/c.json"_qs));
    EXPECT_EQ(tab(), 0);

    project.write(u"top.json"_qs, screenSpecTitled("Top"));
    EXPECT_EQ(runPlain(u"ui rename top c"_qs), u"c.json already exists — choose another name."_qs);
    EXPECT_TRUE(project.exists(u"top.json"_qs));
    EXPECT_EQ(project.read(u"design/c.json"_qs), screenSpecTitled("AB"));
    EXPECT_EQ(runPlain(u"ui rename top d"_qs), u"Renamed top.json → d.json in design/."_qs);
    EXPECT_TRUE(project.exists(u"design/d.json"_qs));

    EXPECT_EQ(runPlain(u"ui rename nothere x"_qs), u"No screen named nothere.json. Run `ui list` to see screens."_qs);
    EXPECT_EQ(runPlain(u"ui rename one"_qs), u"Usage: ui rename <old> <new>   (e.g. ui rename ui home)"_qs);
}

TEST_F(UICommandsTest, an_agent_run_that_writes_three_specs_gives_one_card_opening_the_newest)
{
    project.write(u"design/old.json"_qs, screenSpecTitled("Old"));
    setModified(u"design/old.json"_qs, QDateTime::currentDateTime().addSecs(-100));
    runtime.setAnswer(u"agent_ios.send"_qs,
                      agentWritesFiles({{u"design/a.json"_qs, QString::fromUtf8(screenSpecTitled("A"))},
                                   {u"design/c<&.json"_qs, QString::fromUtf8(screenSpecTitled("C"))},
                                   {u"design/b.json"_qs, QString::fromUtf8(screenSpecTitled("B"))}}));

    const ConsoleReply reply = run(u"agent make three screens"_qs);

    ASSERT_EQ(reply.parts.size(), 2);
    const QString card = reply.parts.at(1).content;
    EXPECT_TRUE(card.contains(u"<p class=\"ok\">🎨 3 native UI screens ready</p><p>Opened <code>b.json</code> in the "
                              u"<b>Design</b> tab. 2 more screen(s) were also created: <code>c&lt;&amp;.json</code>, "
                              u"<code>a.json</code> — switch to one with <code>ui &lt;name&gt;</code>, or "
                              u"<code>ui list</code> to see all screens.</p>"_qs))
        << card.toStdString();
    EXPECT_EQ(store().title(), u"B"_qs);
    EXPECT_EQ(tab(), 2);

    stores.router.setTab(0);
    runtime.setAnswer(u"agent_ios.send"_qs, u"Nothing written."_qs);
    EXPECT_EQ(run(u"agent just talk"_qs).parts.size(), 1) << "no card when nothing was written";
    EXPECT_EQ(tab(), 0);
}

TEST_F(UICommandsTest, one_written_spec_and_a_diagram_each_get_their_card)
{
    runtime.setAnswer(u"agent_ios.send"_qs, agentWritesFiles({{u"design/solo.json"_qs, QString::fromUtf8(screenSpecTitled("S"))}}));
    const ConsoleReply spec = run(u"agent one screen"_qs);
    ASSERT_EQ(spec.parts.size(), 2);
    EXPECT_TRUE(spec.parts.at(1).content.contains(u"🎨 Native UI ready</p><p>Rendered <code>solo.json</code> as real "_qs));

    runtime.setAnswer(u"agent_ios.send"_qs, agentWritesFiles({{u"docs/flow.mmd"_qs, u"graph TD; A-->B"_qs}}));
    const ConsoleReply diagram = run(u"agent draw the flow"_qs);
    ASSERT_EQ(diagram.parts.size(), 2);
    EXPECT_TRUE(diagram.parts.at(1).content.contains(
        u"<p class=\"ok\">📐 Diagram ready</p><p>Rendered <code>flow.mmd</code> in the <b>Design</b> tab.</p>"_qs));
    EXPECT_EQ(store().diagramSource(), u"graph TD; A-->B"_qs);
    EXPECT_EQ(store().currentFile(), u"docs/flow.mmd"_qs);
}

TEST_F(UICommandsTest, a_planted_fifo_or_outside_link_never_holds_up_the_run_or_the_listing)
{
    QTemporaryDir elsewhere;
    QFile outside(elsewhere.filePath(u"secret.json"_qs));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write(screenSpecTitled("Secret"));
    outside.close();
    HostileProject hostile(project.path());
    ASSERT_TRUE(hostile.fifo(u"design/pipe.json"_qs));
    ASSERT_TRUE(hostile.fifo(u"docs/pipe.mmd"_qs));
    ASSERT_TRUE(hostile.link(u"design/out.json"_qs, outside.fileName()));
    runtime.setAnswer(u"agent_ios.send"_qs,
                      agentWritesFiles({{u"design/solo.json"_qs, QString::fromUtf8(screenSpecTitled("S"))}}));

    const ConsoleReply reply = run(u"agent one screen"_qs);

    ASSERT_EQ(reply.parts.size(), 2);
    EXPECT_TRUE(reply.parts.at(1).content.contains(u"Rendered <code>solo.json</code>"_qs));
    EXPECT_EQ(store().title(), u"S"_qs);
    const QString listing = runPlain(u"ui list"_qs);
    EXPECT_TRUE(listing.contains(u"Screens (1):\n  ✓ design/solo.json"_qs)) << listing.toStdString();
    EXPECT_TRUE(listing.contains(u"design/pipe.json  —  ✗ not a regular file"_qs)) << listing.toStdString();
    EXPECT_TRUE(listing.contains(u"  out.json  —  ✗ link leads outside the project"_qs)) << listing.toStdString();
}

TEST_F(UICommandsTest, ui_design_succeeds_when_a_spec_of_the_page_appears)
{
    const QDateTime before = QDateTime::currentDateTime().addSecs(-100);
    project.write(u"older.html"_qs, "<p>older</p>");
    project.write(u"shop.html"_qs, "<p>shop</p>");
    setModified(u"older.html"_qs, before);
    setModified(u"shop.html"_qs, before.addSecs(10));
    runtime.setAnswer(u"agent_ios.send"_qs,
                      agentWritesFiles({{u"design/shop-cart.json"_qs, QString::fromUtf8(screenSpecTitled("Cart"))}}));

    const ConsoleReply reply = run(u"ui design"_qs);

    ASSERT_EQ(reply.parts.size(), 2) << "the reply and the screen's card";
    EXPECT_TRUE(reply.agentRan);
    ASSERT_EQ(prompts().size(), 1);
    const QString prompt = prompts().first();
    EXPECT_TRUE(prompt.startsWith(u"Convert this HTML page into NATIVE UI-spec JSON file(s)"_qs));
    EXPECT_TRUE(prompt.contains(u"`screenshot` on shop.html with a generous height (try height=4000 first)"_qs));
    EXPECT_TRUE(prompt.contains(u"write ONE spec to design/shop.json."_qs));
    EXPECT_TRUE(prompt.contains(u"design/shop-<slug>.json"_qs));
    EXPECT_TRUE(prompt.endsWith(u"Output STRICT JSON via write_file. Here is shop.html:\n\n<p>shop</p>"_qs));
}

TEST_F(UICommandsTest, ui_design_warns_when_no_spec_of_the_page_was_written)
{
    project.write(u"shop.html"_qs, "<p>shop</p>");
    runtime.setAnswer(u"agent_ios.send"_qs, agentWritesFiles({{u"design/cart.json"_qs, QString::fromUtf8(screenSpecTitled("C"))}}));

    const ConsoleReply reply = run(u"ui import shop.html"_qs);

    ASSERT_EQ(reply.parts.size(), 3) << "the reply, the screen's card and the warning";
    EXPECT_EQ(cardHeader(reply.parts.at(2).content), u"$ ui design"_qs);
    EXPECT_EQ(cardOutput(reply.parts.at(2).content),
              u"⚠️ No design/shop*.json file was created or updated during that run, even though the agent replied "
              u"above — it likely called no tools at all. Try `ui design shop.html` again; if this keeps happening, "
              u"check Settings for a rate-limit/quota issue with the current model."_qs);
}

TEST_F(UICommandsTest, ui_design_cuts_long_pages_and_reports_missing_ones)
{
    EXPECT_EQ(runPlain(u"ui design"_qs), u"No HTML file found. Usage: ui design <file.html>"_qs);
    const QString missing = runPlain(u"ui design gone.html"_qs);
    EXPECT_TRUE(missing.startsWith(u"Could not read gone.html: "_qs)) << missing.toStdString();
    EXPECT_TRUE(missing.contains(u"\nNo file at "_qs + project.filePath(u"gone.html"_qs) + u" — it may have been moved"_qs));
    project.write(u"latin.html"_qs, "caf\xE9");
    EXPECT_TRUE(runPlain(u"ui design latin.html"_qs)
                    .endsWith(u"\nFile exists but isn't valid UTF-8 text, or isn't readable — try latin.html locally."_qs));
    EXPECT_TRUE(prompts().isEmpty());

    const QString exact(40000, u'x');
    project.write(u"exact.html"_qs, exact.toUtf8());
    run(u"ui design exact.html"_qs);
    ASSERT_EQ(prompts().size(), 1);
    EXPECT_TRUE(prompts().last().endsWith(u":\n\n"_qs + exact)) << "exactly 40,000 characters go whole";

    project.write(u"big.html"_qs, (QString(39999, u'a') + u"é"_qs + QString(10000, u'b')).toUtf8());
    run(u"ui design big.html"_qs);
    ASSERT_EQ(prompts().size(), 2);
    EXPECT_TRUE(prompts().last().endsWith(u"Here is big.html:\n\n"_qs + QString(39999, u'a') + u"é"_qs
                                          + u"\n<!-- …truncated… (read_file big.html for the rest if needed) -->"_qs));
}

TEST_F(UICommandsTest, ui_web_asks_the_agent_for_the_page_of_a_spec)
{
    project.write(u"design/login.json"_qs, screenSpecTitled("Login"));
    project.write(u"design/ui.json"_qs, screenSpecTitled("Main"));

    const ConsoleReply reply = run(u"ui web login"_qs);
    EXPECT_TRUE(reply.agentRan);
    run(u"ui web ui"_qs);

    ASSERT_EQ(prompts().size(), 2);
    EXPECT_TRUE(prompts().at(0).startsWith(u"Convert this UI screen spec into a single, self-contained, responsive "
                                           u"HTML page named login.html. "_qs));
    EXPECT_TRUE(prompts().at(0).endsWith(u"Here is the spec (login.json):\n\n"_qs + QString::fromUtf8(screenSpecTitled("Login"))));
    EXPECT_TRUE(prompts().at(1).contains(u"HTML page named index.html."_qs));
    EXPECT_EQ(runPlain(u"ui web nothere"_qs), u"No spec found at nothere.json. Run `ui list` to see screens."_qs);
}

TEST_F(UICommandsTest, ui_web_on_device_writes_the_page_without_fences_or_preamble)
{
    loadOnDeviceModel(u"Sure! Here is the page:\n```html\n<!DOCTYPE html><html><body>Hi</body></html>\n```\nEnjoy."_qs);
    project.write(u"design/login.json"_qs, screenSpecTitled("Login"));
    // A link at the page's name is replaced, never written through.
    QTemporaryDir outside;
    const QString victim = outside.filePath(u"victim.html"_qs);
    QFile empty(victim);
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    ASSERT_TRUE(QFile::link(victim, project.filePath(u"login.html"_qs)));

    const ConsoleReply reply = run(u"ui web login"_qs);

    EXPECT_EQ(cardHeader(reply), u"$ ui web"_qs);
    EXPECT_EQ(cardOutput(reply), u"✓ Wrote login.html (0.0 KB) on-device — opening Preview."_qs);
    EXPECT_EQ(project.read(u"login.html"_qs), QByteArray("<!DOCTYPE html><html><body>Hi</body></html>"));
    EXPECT_FALSE(QFileInfo(project.filePath(u"login.html"_qs)).isSymLink());
    QFile written(victim);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().isEmpty());
    EXPECT_EQ(tab(), 1);
    EXPECT_TRUE(prompts().isEmpty()) << "the agent was not asked";
}

TEST_F(UICommandsTest, ui_web_on_device_completes_with_a_single_pool_thread)
{
    // A machine with one processor has one pool thread: the generation takes
    // it, and nothing else may be waiting on the pool for the generation.
    QThreadPool &pool = *QThreadPool::globalInstance();
    const int threads = pool.maxThreadCount();
    pool.setMaxThreadCount(1);
    const auto restore = qScopeGuard([&pool, threads] { pool.setMaxThreadCount(threads); });
    loadOnDeviceModel(u"<!DOCTYPE html><html><body>One</body></html>"_qs);
    project.write(u"design/login.json"_qs, screenSpecTitled("Login"));

    EXPECT_EQ(runPlain(u"ui web login"_qs), u"✓ Wrote login.html (0.0 KB) on-device — opening Preview."_qs);
    EXPECT_EQ(project.read(u"login.html"_qs), QByteArray("<!DOCTYPE html><html><body>One</body></html>"));
}

TEST_F(UICommandsTest, ui_web_on_device_refuses_a_reply_without_a_page)
{
    loadOnDeviceModel(u"I cannot do that."_qs);
    project.write(u"design/login.json"_qs, screenSpecTitled("Login"));

    EXPECT_EQ(runPlain(u"ui web login"_qs), u"On-device model didn't return usable HTML. Try again, or turn off `ui web "
                                            u"on-device` in Settings to use the cloud agent."_qs);
    EXPECT_FALSE(project.exists(u"login.html"_qs));
}

TEST_F(UICommandsTest, ui_web_uses_the_agent_while_no_model_is_loaded)
{
    edge = std::make_shared<EdgeServer>();
    parts.edgeServer = edge;
    windowSettings.settings.setUiWebOnDevice(true);
    project.write(u"design/login.json"_qs, screenSpecTitled("Login"));

    run(u"ui web login"_qs);

    EXPECT_EQ(prompts().size(), 1);
}

TEST_F(UICommandsTest, ui_both_writes_the_spec_then_its_page)
{
    runtime.setAnswer(u"agent_ios.send"_qs,
                      QJsonArray{agentWritesFiles({{u"design/login.json"_qs, QString::fromUtf8(screenSpecTitled("Login"))}}),
                                 u"Page written."_qs});

    const ConsoleReply reply = run(u"ui both login a login screen  with email"_qs);

    ASSERT_EQ(prompts().size(), 2);
    EXPECT_EQ(prompts().at(0), u"Design a native UI screen for: a login screen with email\n\nWrite the screen spec to "
                               u"design/login.json following the Design tab's JSON format (as you would for any "
                               u"`design/<screen>.json` you author). Write ONLY the spec file — do not create an HTML "
                               u"file yet."_qs);
    EXPECT_TRUE(prompts().at(1).contains(u"HTML page named login.html."_qs));
    ASSERT_GE(reply.parts.size(), 2);
    EXPECT_TRUE(reply.parts.at(0).content.contains(u"<div class='hd'>ui both · login</div>\n  <p>Built from one "
                                                   u"description: a native screen (design/login.json, opened in the "
                                                   u"Design tab) and a web prototype (Preview tab).</p>"_qs));
    EXPECT_TRUE(reply.parts.at(1).content.contains(u"Page written."_qs));
    EXPECT_EQ(store().currentFile(), u"design/login.json"_qs);
    EXPECT_EQ(tab(), 2);
}

TEST_F(UICommandsTest, ui_both_stops_when_no_spec_was_written)
{
    runtime.setAnswer(u"agent_ios.send"_qs, u"I only talked."_qs);

    const ConsoleReply reply = run(u"ui both login.json a form"_qs);

    ASSERT_EQ(prompts().size(), 1) << "no web page is asked for";
    EXPECT_TRUE(prompts().first().contains(u"design/login.json.json"_qs));
    ASSERT_EQ(reply.parts.size(), 2);
    EXPECT_EQ(cardOutput(reply.parts.at(0).content),
              u"Native spec wasn't written to design/login.json.json — stopping before the web conversion."_qs);
    EXPECT_TRUE(reply.parts.at(1).content.contains(u"I only talked."_qs));

    EXPECT_EQ(runPlain(u"ui both login"_qs), u"Usage: ui both <screen name> <description>"_qs);
    EXPECT_EQ(runPlain(u"ui both"_qs), u"Usage: ui both <screen name> <description>\ne.g. ui both login a login "
                                       u"screen with email, password, and a sign-in button"_qs);
}

} // namespace
} // namespace vantle::test
