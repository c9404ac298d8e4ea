/*
 * Types `remote` and `agent` lines into the running program and reads the answer from the
 * transcript's last line, with the relay and the laptop played by fakes that listen for real. The
 * fixture adds them to the base set-up, and its teardown also drops the relay session and
 * connection a test leaves behind. One test signs in by command; the other stores a session
 * without choosing a laptop.
 */
#include "InAppTest.h"

#include "config/RelaySession.h"
#include "conversation-model/ConversationStore.h"
#include "support/FakeCompanion.h"
#include "support/FakeRelay.h"

namespace vantle::test {
namespace {

// The console's `remote` command in the whole program, against a fake relay
// with one laptop behind it.
class RemoteInAppTest : public InAppTest
{
protected:
    void SetUp() override
    {
        InAppTest::SetUp();
        // A failed assertion here skips the test's body, but TearDown still runs.
        ASSERT_TRUE(companion.listen());
        ASSERT_TRUE(relay.listen());
        relay.addAccount(u"me@example.com"_qs, u"secret pass 1"_qs);
        relay.addHost({u"H1"_qs, u"Laptop"_qs, u"~/code"_qs, &companion});
    }
    void TearDown() override
    {
        // The base teardown destroys the application first, so the session is cleared with no
        // window left using it.
        InAppTest::TearDown();
        clearRelaySession();
        disconnectRemote();
    }

    static QString lastText(const TerminalView &screen) { return screen.model().transcript().lines().last().text; }

    // Declared before the relay, which holds a pointer to it, so it is destroyed after the relay.
    FakeCompanion companion;
    FakeRelay relay;
};

TEST_F(RemoteInAppTest, login_and_status_reach_the_laptop_and_the_password_stays_masked)
{
    TerminalView *screen = openScreen();
    ASSERT_TRUE(screen);

    // The password contains spaces: all that follows the address belongs to it.
    ASSERT_TRUE(
        sendAndAwaitCard(*screen, u"remote login "_qs + relay.url().toString() + u" me@example.com secret pass 1"_qs));
    EXPECT_TRUE(lastText(*screen).contains(u"✓ Signed in as me@example.com."_qs)) << lastText(*screen).toStdString();
    EXPECT_TRUE(lastText(*screen).contains(u"✓ Connected to Laptop"_qs));

    ASSERT_TRUE(sendAndAwaitCard(*screen, u"remote status"_qs));
    EXPECT_TRUE(lastText(*screen).contains(u"✓ Online — "_qs + FakeCompanion::hostName()))
        << lastText(*screen).toStdString();

    TerminalViewModel &vm = screen->model();
    // Saved and loaded again, so the check below reads the stored conversation and not the one on
    // screen.
    vm.transcript().save();
    app->services().conversations().load();
    ASSERT_EQ(app->services().conversations().conversations().size(), 1);
    const SavedConversation saved = app->services().conversations().conversations().first();
    // Without this flag the loop would also pass on a conversation that lost the login line
    // altogether.
    bool echoed = false;
    for (const StoredLine &line : saved.lines) {
        EXPECT_FALSE(line.text.contains(u"secret pass"_qs)) << line.text.toStdString();
        echoed = echoed || line.text.contains(u"me@example.com ••••••••"_qs);
    }
    EXPECT_TRUE(echoed);
}

TEST_F(RemoteInAppTest, an_agent_run_that_could_not_use_the_laptop_explains_why)
{
    // The reply's second line reports the need for a laptop; with a session but no selected host,
    // the card must give that as the reason.
    runtime().setAnswer(u"agent_ios.send"_qs, u"Tried to build.\nneeds remote mode"_qs);
    TerminalView *screen = openScreen();
    ASSERT_TRUE(screen);
    // Signed in to the relay after start-up, so the account scope stays as it is.
    saveRelaySession(relay.url().toString(), u"me@example.com"_qs, FakeRelay::tokenFor(u"me@example.com"_qs));

    ASSERT_TRUE(sendAndAwaitCard(*screen, u"agent build the app"_qs));

    EXPECT_TRUE(lastText(*screen).contains(u"You're signed in to the relay but no laptop is selected yet."_qs))
        << lastText(*screen).toStdString();
}

} // namespace
} // namespace vantle::test
