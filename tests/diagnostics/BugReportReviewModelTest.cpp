/*
 * Drives the sheet that shows a drafted bug report before it goes out. Signed in, send() posts the
 * current title and body to the relay with the session's token and ends later, so those tests wait
 * on sending() or sent(). Signed out, it hands a mail link to the desktop before it returns. The
 * relay is a local HTTP server, and the account store reads the saved session when made or
 * reloaded, so saving or clearing a session has to come before the reload.
 */
#include "accounts/AccountStore.h"
#include "config/AccountScope.h"
#include "config/RelaySession.h"
#include "diagnostics/BugReportReviewModel.h"
#include "diagnostics/SupportMail.h"
#include "platform/MailProgram.h"
#include "support/LocalHttpServer.h"
#include "support/RelayReply.h"
#include "support/SettingsKeychain.h"
#include "support/SlowKeychainInUse.h"
#include "support/SlowSecretService.h"
#include "support/UrlCatcher.h"
#include "support/Wait.h"
#include "support/WindowGapProbe.h"

#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>

namespace vantle::test {
namespace {

// The body contains a line feed on purpose: it reaches the relay unchanged in JSON but becomes CR
// LF in a mail link.
BugReportDraft draft(const QString &title = QStringLiteral("Crash on model load"))
{
    return BugReportDraft{QStringLiteral("D1"), title, QStringLiteral("## What happened\nIt stopped.")};
}

class BugReportReviewModelTest : public ::testing::Test
{
protected:
    // The session is cleared first; reloading before that would sign the store in again from what
    // is still saved.
    void TearDown() override
    {
        clearRelaySession();
        account.reloadForTesting();
    }

    // The server has to listen before its address is saved in the session. A failed ASSERT in here
    // leaves only this helper, so the calling test would carry on.
    void signIn()
    {
        ASSERT_TRUE(relay.listen());
        ASSERT_TRUE(saveRelaySession(relay.url().toString(), QStringLiteral("ann@example.org"),
                                     QStringLiteral("eyJhaWQiOiJhIn0.sig")));
        account.reloadForTesting();
        ASSERT_TRUE(account.isSignedIn());
    }

    LocalHttpServer relay;
    // Declared before the store that is built from it, and so destroyed after it.
    AccountScope accountScope;
    AccountStore account{accountScope};
};

TEST_F(BugReportReviewModelTest, a_title_of_blanks_and_tabs_keeps_send_off_an_empty_body_does_not)
{
    BugReportReviewModel model(draft(QStringLiteral(" \t ")), account);
    EXPECT_FALSE(model.canSend());
    // A line feed alone is enough for this check, unlike blanks and tabs.
    model.setTitle(QStringLiteral("\n"));
    EXPECT_TRUE(model.canSend());
    model.setTitle(QStringLiteral("x"));
    model.setBody(QString());
    EXPECT_TRUE(model.canSend());
}

TEST_F(BugReportReviewModelTest, signed_in_send_files_one_report_with_the_current_edits)
{
    signIn();
    relay.setRoute("POST", "/bug", relayReply(200, R"({"url":"https://bugs.example/42"})"));
    BugReportReviewModel model(draft(), account);
    model.setTitle(QStringLiteral("Edited title"));
    model.send();
    // The flag is set inside send() itself, before any reply, so a second press can't file the
    // report twice. After success Send stays off for the same reason.
    EXPECT_TRUE(model.sending());
    EXPECT_FALSE(model.canSend());
    ASSERT_TRUE(waitUntil([&] { return !model.sending(); }, 15000));
    EXPECT_TRUE(model.sent());
    EXPECT_EQ(model.status(), QStringLiteral("Filed: https://bugs.example/42"));
    EXPECT_FALSE(model.canSend());
    ASSERT_EQ(relay.requests().size(), 1);
    const auto &request = relay.requests().first();
    EXPECT_EQ(request.headers.value("authorization"), QByteArray("Bearer eyJhaWQiOiJhIn0.sig"));
    // The title was changed after the model was made and the body was not, so this shows that
    // edits are taken at the time of sending.
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    EXPECT_EQ(body.value("title").toString(), QStringLiteral("Edited title"));
    EXPECT_EQ(body.value("body").toString(), QStringLiteral("## What happened\nIt stopped."));
}

TEST_F(BugReportReviewModelTest, a_reply_without_a_link_thanks_the_user)
{
    signIn();
    // An empty JSON object is a success without an address to show, so the status falls back to
    // the thanks.
    relay.setRoute("POST", "/bug", relayReply(200, "{}"));
    BugReportReviewModel model(draft(), account);
    model.send();
    ASSERT_TRUE(waitUntil([&] { return model.sent(); }, 15000));
    EXPECT_EQ(model.status(), QStringLiteral("Sent. Thank you — the team will look at it."));
}

TEST_F(BugReportReviewModelTest, a_refused_upload_says_why_and_can_be_sent_again)
{
    signIn();
    relay.setRoute("POST", "/bug", relayReply(401, R"({"error":"token expired"})"));
    BugReportReviewModel model(draft(), account);
    model.send();
    ASSERT_TRUE(waitUntil([&] { return !model.sending(); }, 15000));
    EXPECT_FALSE(model.sent());
    ASSERT_TRUE(model.status().has_value());
    EXPECT_TRUE(model.status()->startsWith(QStringLiteral("Couldn't send: relay 401: ")))
        << model.status()->toStdString();
    // A refusal clears sending() without setting sent(), which leaves the form open for changes
    // and another try.
    EXPECT_TRUE(model.canSend());
    model.setBody(QStringLiteral("second try"));
    relay.setRoute("POST", "/bug", relayReply(200, R"({"url":"https://bugs.example/43"})"));
    model.send();
    ASSERT_TRUE(waitUntil([&] { return model.sent(); }, 15000));
    // The refused attempt counts as a request too, so the retry is the second and last.
    EXPECT_EQ(relay.requests().size(), 2);
    EXPECT_EQ(QJsonDocument::fromJson(relay.requests().last().body).object().value("body").toString(),
              QStringLiteral("second try"));
}

// The relay token is read from a keychain that takes two seconds for every
// answer: Send never holds the window, and the report still goes with it.
TEST_F(BugReportReviewModelTest, a_slow_keychain_never_holds_the_window_at_send)
{
    // In place before signIn(), so that the session's token is stored in the slow keychain and has
    // to be read from there.
    SlowSecretService slow(std::chrono::milliseconds(2000));
    ASSERT_TRUE(slow.isReady());
    const SlowKeychainInUse inUse(slow);
    SettingsKeychain *keychain = inUse.notes.get();
    signIn();
    relay.setRoute("POST", "/bug", relayReply(200, R"({"url":"https://bugs.example/7"})"));
    BugReportReviewModel model(draft(), account);
    // Signing in uses the keychain as well. Its reads are removed and the probe starts only
    // afterwards, so both measure the sending alone.
    keychain->clearReads();

    WindowGapProbe probe;
    model.send();
    // True at once, although the token needed for the request takes two seconds to arrive.
    EXPECT_TRUE(model.sending());
    ASSERT_TRUE(waitUntil([&] { return model.sent(); }, 30000));

    EXPECT_LT(probe.longestMs(), slow.longestWindowGapMs()) << "the window's longest gap, in ms";
    EXPECT_EQ(keychain->readsOnWindowThread(), QStringList());
    EXPECT_EQ(model.status(), QStringLiteral("Filed: https://bugs.example/7"));
    ASSERT_EQ(relay.requests().size(), 1);
    EXPECT_EQ(relay.requests().at(0).headers.value("authorization"), "Bearer eyJhaWQiOiJhIn0.sig");
    // The session's token leaves the slow keychain before it goes.
    clearRelaySession();
}

TEST_F(BugReportReviewModelTest, an_upload_that_ends_after_the_sheet_closed_does_nothing)
{
    signIn();
    // No delay is set on this reply. The order is certain because the model is destroyed straight
    // after send(), before the event loop has run again.
    LocalHttpServer::Reply slow = relayReply(200, R"({"url":"https://bugs.example/1"})");
    relay.setRoute("POST", "/bug", slow);
    auto model = std::make_unique<BugReportReviewModel>(draft(), account);
    model->send();
    ASSERT_TRUE(model->sending());
    model.reset();
    // The request still reaches the relay, so destroying the model does not call the upload back.
    ASSERT_TRUE(waitUntil([&] { return relay.requests().size() == 1; }, 15000));
    // The reply arrives with no model left to update.
    QEventLoop settle;
    // Runs the event loop for 50 ms so the reply can be delivered. A handler that still used the
    // model would touch freed memory here.
    QTimer::singleShot(50, &settle, &QEventLoop::quit);
    settle.exec();
    SUCCEED();
}

TEST_F(BugReportReviewModelTest, signed_out_send_hands_an_encoded_mail_to_the_desktop)
{
    // A token left behind does not count while signed out: the store reads
    // the session when it is made, so it is made signed out before the token.
    clearRelaySession();
    account.reloadForTesting();
    ASSERT_TRUE(relay.listen());
    saveRelaySession(relay.url().toString(), QStringLiteral("ann@example.org"), QStringLiteral("t.sig"));
    // The store has not been reloaded since the session was saved, so it still counts as signed
    // out.
    ASSERT_FALSE(account.isSignedIn());
    UrlCatcher mail(QStringLiteral("mailto"));
    BugReportReviewModel model(draft(QStringLiteral(" Crash & cc=x@y.z ")), account);
    model.send();
    // No wait is needed, as the link is handed over within send().
    ASSERT_EQ(mail.urls.size(), 1);
    const QUrlQuery query(mail.urls.first());
    EXPECT_EQ(mail.urls.first().path(), SupportMail::address());
    // The title's outer blanks survive, and its & is encoded. Left bare, it would split off "cc"
    // as a third query item, which the count of two below rules out.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              QStringLiteral("[VantleAgent bug]  Crash & cc=x@y.z "));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
              QStringLiteral("## What happened\r\nIt stopped."));
    EXPECT_EQ(query.queryItems().size(), 2);
    EXPECT_EQ(model.status(), QStringLiteral("Opened Mail with the report (sign in to send directly)."));
    // Opening a mail program doesn't prove that the mail was sent, so the report is not marked as
    // sent and Send stays available.
    EXPECT_FALSE(model.sent());
    EXPECT_TRUE(model.canSend());
    EXPECT_TRUE(relay.requests().isEmpty());
}

TEST_F(BugReportReviewModelTest, a_mail_that_could_not_be_opened_says_so)
{
    BugReportReviewModel model(draft(), account);
    model.setOpenURL([](const QUrl &) { return false; });
    model.send();
    ASSERT_TRUE(model.status().has_value());
    EXPECT_FALSE(model.status()->startsWith(QStringLiteral("Opened Mail")));
    EXPECT_TRUE(model.status()->startsWith(QStringLiteral("Couldn't open")));
}

TEST_F(BugReportReviewModelTest, a_desktop_without_a_mail_program_is_not_told_mail_opened)
{
    // The desktop would take the link (as xdg-open does, handled or not), but
    // names no program for mail.
    UrlCatcher desktop(QStringLiteral("mailto"));
    // The override reaches beyond this model, so it is taken back right after send(), before an
    // ASSERT could leave the test with it still set.
    setMailProgramForTesting([] { return false; });
    BugReportReviewModel model(draft(), account);
    model.send();
    setMailProgramForTesting({});
    // The mail program is asked about before the link is opened, so the catcher sees nothing.
    EXPECT_TRUE(desktop.urls.isEmpty());
    ASSERT_TRUE(model.status().has_value());
    EXPECT_TRUE(model.status()->startsWith(QStringLiteral("Couldn't open a mail app"))) << model.status()->toStdString();
}

} // namespace
} // namespace vantle::test

