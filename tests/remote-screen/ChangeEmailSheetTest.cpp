/*
 * Tests when the change-email sheet allows saving and what it does with the relay's answer. The
 * first test checks the rule as a static function and then through the real fields. The second
 * runs one sheet through a refusal and a successful retry against a local server, with a saved
 * session that has to be loaded into the account before the sheet is used.
 */
#include "accounts/AccountStore.h"
#include "config/AccountScope.h"
#include "config/RelaySession.h"
#include "remote-screen/ChangeEmailSheet.h"
#include "theme/ThemeStore.h"

#include "support/LocalHttpServer.h"
#include "support/RelayReply.h"
#include "support/Wait.h"

#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using vantle::test::LocalHttpServer;
using vantle::test::relayReply;
using vantle::test::waitUntil;

TEST(ChangeEmailSheetTest, save_needs_an_at_sign_a_password_and_no_change_running)
{
    AccountScope accountScope;
    ThemeStore themeStore(accountScope);
    // The address only needs an at sign, so "new@x" passes without a dot, and outer spaces or
    // capitals do no harm. A running change blocks saving even when both fields are good.
    struct Case
    {
        QString email;
        QString password;
        bool busy;
        bool enabled;
    } cases[] = {
        {QStringLiteral("new@x"), QStringLiteral("p"), false, true},
        {QStringLiteral(" NEW@X.org "), QStringLiteral("p"), false, true},
        {QStringLiteral("newx"), QStringLiteral("p"), false, false},
        {QStringLiteral("new@x"), QString(), false, false},
        {QStringLiteral("new@x"), QStringLiteral("p"), true, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChangeEmailSheet::canSave(c.email, c.password, c.busy), c.enabled) << c.email.toStdString();

    AccountStore account{accountScope};
    ChangeEmailSheet sheet(account, themeStore);
    sheet.show();
    EXPECT_FALSE(sheet.saveButton()->isEnabled());
    // Real key events, so the button has to follow each edit by itself. The address alone is not
    // enough until the password has one character.
    QTest::keyClicks(sheet.emailField(), QStringLiteral("a@b"));
    EXPECT_FALSE(sheet.saveButton()->isEnabled());
    QTest::keyClicks(sheet.passwordField(), QStringLiteral("x"));
    EXPECT_TRUE(sheet.saveButton()->isEnabled());
}

TEST(ChangeEmailSheetTest, a_failure_shows_its_text_and_a_success_closes_the_sheet)
{
    AccountScope accountScope;
    ThemeStore themeStore(accountScope);
    LocalHttpServer relay;
    ASSERT_TRUE(relay.listen());
    int failures = 1;
    relay.setResponder([&](const LocalHttpServer::Request &request) {
        // The path is tested first, so other requests do not use up the failure. The first change
        // finds 1 and is refused; the second finds 0 and falls through to the success below.
        if (request.path == "/auth/change-email" && failures-- > 0)
            return relayReply(409, R"({"error":"address in use"})");
        if (request.path == "/auth/change-email")
            return relayReply(200, R"({"token":"t2"})");
        return relayReply(200, "{}");
    });
    ASSERT_TRUE(saveRelaySession(relay.url().toString(), QStringLiteral("old@x.org"), QStringLiteral("t1")));
    AccountStore account{accountScope};
    account.reloadForTesting();

    ChangeEmailSheet sheet(account, themeStore);
    sheet.show();
    // Spaces and capitals are typed on purpose, to compare what the field keeps with what is sent.
    QTest::keyClicks(sheet.emailField(), QStringLiteral(" New@X.org "));
    QTest::keyClicks(sheet.passwordField(), QStringLiteral("pw"));
    QTest::mouseClick(sheet.saveButton(), Qt::LeftButton);
    // Checked right after the click, before the wait below lets the answer arrive: the sheet is
    // busy at once.
    EXPECT_FALSE(sheet.saveButton()->isEnabled());
    EXPECT_TRUE(sheet.progress()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return sheet.errorLabel()->isVisible(); }));
    // The text joins the status code and the "error" value of the reply's JSON.
    EXPECT_EQ(sheet.errorLabel()->text(), QStringLiteral("relay 409: address in use"));
    EXPECT_FALSE(sheet.progress()->isVisible());
    // The field keeps the address exactly as typed, so the retry needs no new input.
    EXPECT_EQ(sheet.emailField()->text(), QStringLiteral(" New@X.org "));

    QTest::mouseClick(sheet.saveButton(), Qt::LeftButton);
    // The old message goes as soon as the retry starts, not when its answer comes.
    EXPECT_FALSE(sheet.errorLabel()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !sheet.isVisible(); }));
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    // The account holds the trimmed address in lower case.
    EXPECT_EQ(account.email(), QStringLiteral("new@x.org"));
    // Index 0 is the refused request and index 1 the retry; both the relay and the account get the
    // cleaned form of the address.
    EXPECT_EQ(QJsonDocument::fromJson(relay.requests().at(1).body).object().value("new_email"), "new@x.org");

    // Removes the saved session first, so that the reload finds none.
    clearRelaySession();
    account.reloadForTesting();
}
