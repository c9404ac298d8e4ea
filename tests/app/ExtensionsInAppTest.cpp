/*
 * Runs the whole program against the fake runtime to check two things that happen around an agent
 * message: starter roles copied into the project, and hooks run after the reply. The fixture gives
 * the program a resource folder that a test can add to, and the role test compares the project's
 * folder and its ledger file with it across two starts. The hook test saves its hooks before the
 * program starts, then reads the prompts the runtime recorded. That record and the environment are
 * shared by the process, so tests count from a starting point and put back what they change.
 */
#include "InAppTest.h"
#include "accounts/AccountStore.h"
#include "app/MainWindow.h"
#include "app/StartUpTasks.h"
#include "app/VantleAgentApp.h"
#include "config/SettingsStore.h"
#include "conversation-model/TerminalViewModel.h"
#include "conversation-screen/Composer.h"
#include "conversation-screen/TerminalView.h"
#include "extensions/AgentRoleSeeding.h"
#include "extensions/HookStore.h"
#include "platform/AppPaths.h"
#include "project/AppRouter.h"
#include "project/ProjectStore.h"
#include "runtime/PythonBridge.h"
#include "support/FakeRuntime.h"
#include "support/TempProject.h"
#include "support/TestEnvironment.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

// The whole program on a fresh project, with a resource folder of its own:
// the fake runtime's files, and the starter roles the program ships.
class ExtensionsInApp : public InAppTest
{
protected:
    void SetUp() override
    {
        InAppTest::SetUp();
        const QString fixtures = FakeRuntime::resourcesDir();
        // Links the entries one by one instead of the whole folder, so that agent-roles can be
        // written beside them without landing in the fixtures.
        for (const QString &entry : QDir(fixtures).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            QFile::link(fixtures + u'/' + entry, resources.filePath(entry));
        const QDir shipped(QStringLiteral(VANTLE_TEST_SOURCE_DIR "/resources/agent-roles"));
        // Copies the roles, so nothing a test does to them reaches the source tree.
        for (const QString &role : shipped.entryList(QDir::Files))
            resources.write(u"agent-roles/"_qs + role, readAll(shipped.filePath(role)));
        qputenv("VANTLE_RESOURCES_DIR", resources.path().toLocal8Bit());
        AppPaths::overrideForTesting(testHome());
    }
    void TearDown() override
    {
        InAppTest::TearDown();
        // The program's store is gone with it: a store of the test's own clears the list.
        HookStore hooks{beforeApp.scope};
        hooks.setHooks({});
        hooks.save();
        // The variable belongs to the process, while this resource folder goes with the fixture.
        // Later tests need the fixtures' folder back.
        qputenv("VANTLE_RESOURCES_DIR", FakeRuntime::resourcesDir().toLocal8Bit());
        AppPaths::overrideForTesting(testHome());
    }

    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Sorted by name, so the list compares directly with the shipped names. A missing folder gives
    // an empty list.
    QStringList roleFiles() const
    {
        return QDir(project.filePath(u".vantle/agents"_qs)).entryList(QDir::Files, QDir::Name);
    }
    QByteArray ledger() const { return project.read(QString::fromLatin1(AgentRoleSeeding::Ledger)); }

    TempProject resources;
};

// The ledger remembers what was handed out. With a, b and c shipped, a deleted and r shipped
// later, the folder ends with b, c and r while the ledger lists a, b, c and r.
TEST_F(ExtensionsInApp, a_fresh_project_gets_the_starter_roles_once_and_later_ones_too)
{
    const QStringList shipped = QDir(resources.filePath(u"agent-roles"_qs)).entryList(QDir::Files, QDir::Name);
    ASSERT_GE(shipped.size(), 3);
    runtime().setAnswer(u"agent_ios.send"_qs, u"Done"_qs);
    TerminalView *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    // Opening the screen alone copies nothing; the roles come with the first agent message.
    EXPECT_FALSE(project.exists(u".vantle/agents"_qs));
    ASSERT_TRUE(sendAndAwaitCard(*screen, u"agent hello"_qs));

    EXPECT_EQ(roleFiles(), shipped);
    EXPECT_EQ(ledger(), shipped.join(u'\n').toUtf8()) << "sorted, without a final line feed";

    // Deleted by hand it stays away; shipped later it arrives, in the next console.
    const QString deleted = shipped.first();
    QFile::remove(project.filePath(u".vantle/agents/"_qs + deleted));
    resources.write(u"agent-roles/release-notes.md"_qs, "---\nname: Release Notes\ndescription: d\n---\nWrite them.\n");
    // Ends the first program before the next one opens, so the second start reads the ledger from
    // disk.
    app.reset();
    screen = openScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(sendAndAwaitCard(*screen, u"agent again"_qs));

    QStringList expected = shipped.mid(1);
    expected.append(u"release-notes.md"_qs);
    expected.sort();
    EXPECT_EQ(roleFiles(), expected);
    // The deleted role stays listed, which is what keeps it from being copied again.
    QStringList recorded = shipped;
    recorded.append(u"release-notes.md"_qs);
    recorded.sort();
    EXPECT_EQ(ledger(), recorded.join(u'\n').toUtf8());
}

TEST_F(ExtensionsInApp, after_reply_hooks_run_after_the_typed_prompt_and_only_its_reply_shows)
{
    // Saved before the program starts, which reads them.
    HookStore hooks{beforeApp.scope};
    // The disabled hook stands between two enabled ones, so skipping it must not end the sequence.
    for (const auto &[prompt, enabled] : {std::pair{u"run the tests"_qs, true}, std::pair{u"disabled hook"_qs, false},
                                          std::pair{u"update the changelog"_qs, true}}) {
        Hook hook = Hook::made();
        hook.name = prompt;
        hook.prompt = prompt;
        hook.enabled = enabled;
        hooks.upsert(hook);
    }
    // The record is the process's: only this test's calls count.
    const qsizetype earlier = runtime().calls(u"agent_ios"_qs, u"send"_qs).size();
    // The answers are given out in the order of the requests: one for the typed prompt and one for
    // each enabled hook.
    runtime().setAnswer(u"agent_ios.send"_qs,
                        QJsonArray{u"The typed reply"_qs, u"First hook answer"_qs, u"Second hook answer"_qs});
    TerminalView *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(sendAndAwaitCard(*screen, u"agent build the page"_qs));

    QStringList sent;
    for (const QJsonObject &call : runtime().calls(u"agent_ios"_qs, u"send"_qs).mid(earlier))
        sent.append(
            QString::fromUtf8(QByteArray::fromBase64(call.value(u"args"_qs).toArray().at(0).toString().toLatin1())));
    // The word "agent" is taken off the typed line before it is sent, and the hooks follow in the
    // order they were saved.
    EXPECT_EQ(sent, (QStringList{u"build the page"_qs, u"run the tests"_qs, u"update the changelog"_qs}));
    QStringList cards;
    for (const TerminalLine &line : screen->model().transcript().lines()) {
        if (line.html)
            cards.append(*line.html);
    }
    // Three requests but one card: the hooks' answers must not add cards of their own.
    ASSERT_EQ(cards.size(), 1);
    EXPECT_TRUE(cards.first().contains(u"The typed reply"_qs));
    EXPECT_FALSE(cards.first().contains(u"hook answer"_qs));
}

} // namespace
