/*
 * Drives the `db` command through the running app: lines typed on the conversation screen save,
 * list and query a profile, and the cards that answer are compared with expected text. The query
 * gets a canned reply registered in the shared FakeRuntime, whose recorded calls then show what
 * the app sent. The reply has to be registered before the query is typed, and the profile saved
 * before it is listed or queried.
 */
#include "app/InAppTest.h"
#include "console/DatabaseProfiles.h"
#include "conversation-screen/TranscriptList.h"
#include "render/HTMLCard.h"
#include "secrets/SecretStore.h"
#include "support/QtPrinters.h"
#include "theme/ThemeStore.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

// The `db` command typed on the conversation screen of the whole program.
class DatabaseInApp : public InAppTest
{
protected:
    void TearDown() override
    {
        InAppTest::TearDown();
        // The password is held apart from db.json, so it is dropped by name here; the name must
        // match the profile that the test adds.
        DatabaseProfiles::forgetPassword(u"prod"_qs);
    }

    static std::optional<TerminalLine> send(TerminalView &screen, const QString &line)
    {
        return cardAnswering(screen, line);
    }
};

TEST_F(DatabaseInApp, add_list_and_a_query_show_their_cards)
{
    // The reply carries two rows but a count of 500, which is where "showing 2 of 500 rows" comes
    // from. The `a<b` cell checks that values are escaped before they go into the HTML.
    FakeRuntime::shared().setAnswer(
        u"db_ios.query"_qs,
        u"@@DBRESULT@@ {\"columns\":[\"id\",\"name\",\"note\"],\"rows\":[[1,\"a<b\",null],[2,\"Ada\",\"ok\"]],"
        "\"count\":500}"_qs);
    TerminalView *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    screen->window()->resize(1180, 900);
    TerminalViewModel &vm = screen->model();

    const auto saved = send(*screen, u"db add prod kind=postgres host=dbhost user=app password=hunter2"_qs);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->text.contains(u"✓ Saved profile 'prod'  (postgres @ dbhost)"_qs)) << saved->text.toStdString();
    EXPECT_TRUE(saved->text.contains(u"password stored in Keychain"_qs)) << saved->text.toStdString();
    const auto listed = send(*screen, u"db list"_qs);
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->text.contains(u"prod  →  postgres  dbhost  user=app  🔑 password set"_qs))
        << listed->text.toStdString();
    const auto table = send(*screen, u"db prod \"SELECT id, name, note FROM people\""_qs);
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->html->contains(u"<td>a&lt;b</td>"_qs));
    EXPECT_TRUE(table->html->contains(u"<p class='dim'>showing 2 of 500 rows</p>"_qs));

    const auto calls = FakeRuntime::shared().calls(u"db_ios"_qs, u"query"_qs);
    ASSERT_EQ(calls.size(), 1);
    const QJsonArray args = calls.first().value(u"args"_qs).toArray();
    // The SQL travels as base64 in the third argument, so it is decoded before the comparison.
    EXPECT_EQ(QByteArray::fromBase64(args.at(2).toString().toLatin1()), "SELECT id, name, note FROM people");
    EXPECT_FALSE(project.read(u"db.json"_qs).contains("hunter2"));
    // The password shows nowhere on the screen, the echo included.
    for (const TerminalLine &line : vm.transcript().lines()) {
        EXPECT_FALSE(line.text.contains(u"hunter2"_qs)) << line.text.toStdString();
        EXPECT_FALSE(line.html && line.html->contains(u"hunter2"_qs));
    }

    // The table card as drawn, in a dark and a light theme, for a look by eye.
    saveCardShots(*screen, *table, u"db-table-card"_qs);
}

} // namespace
