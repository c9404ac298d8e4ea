/*
 * Drives the login view and its sheet with real clicks and key events against a local relay. The
 * fixture points the account at that server, whose responder gives the login path a reply that
 * each test can change and every other path an empty object. Tests fill the fields, press a button
 * and wait for the view to show a message or for the sheet to close. The account state is reset
 * after each test, because the session is saved outside the view.
 */
#include "accounts/AccountStore.h"
#include "config/AccountScope.h"
#include "config/RelaySession.h"
#include "remote-screen/LoginSheet.h"
#include "remote-screen/LoginView.h"
#include "theme/ThemeStore.h"

#include "support/LocalHttpServer.h"
#include "support/RelayReply.h"
#include "support/Wait.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using vantle::test::LocalHttpServer;
using vantle::test::relayReply;
using vantle::test::waitUntil;

namespace {

// The account scope is declared first because the theme store and the account are both built from
// it.
class LoginViewTest : public ::testing::Test
{
protected:
    AccountScope accountScope;
    ThemeStore themeStore{accountScope};

    void SetUp() override
    {
        // The server has to listen before its address is read below. A failure here keeps the test
        // body from running.
        ASSERT_TRUE(relay.listen());
        // Reads the reply when a request arrives and not now, so a test can still replace it after
        // the setup.
        relay.setResponder([this](const LocalHttpServer::Request &request) {
            if (request.path == "/auth/login")
                return loginReply;
            return relayReply(200, "{}");
        });
        account.reloadForTesting();
        // Set after the reload, so the local server is the address the account ends up with.
        account.setServerURL(relay.url().toString());
    }

    void TearDown() override
    {
        // The session is cleared before the reload, which would otherwise bring it back for the
        // next test.
        clearRelaySession();
        account.setSkipped(false);
        account.reloadForTesting();
    }

    // Types as a keyboard would, one character at a time, also characters
    // beyond ASCII.
    static void type(QLineEdit *field, const QString &text)
    {
        // Empties the field first, so that typing replaces the old text instead of adding to it.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        // The character travels as the event's text with no key code of its own, which is why
        // accents work too. A combining accent is sent as a separate event after its letter.
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    LocalHttpServer relay;
    AccountStore account{accountScope};
    // The default answer lets a sign-in succeed.
    LocalHttpServer::Reply loginReply = relayReply(200, R"({"token":"tok"})");
};

} // namespace

TEST_F(LoginViewTest, the_primary_button_follows_the_input)
{
    // The address needs an at sign and the password eight characters as a reader counts them:
    // "abcdefe" with an accent is eight code units but seven letters, so it is too short. The
    // confirmation must match exactly, case included, and counts only when signing up.
    struct Case
    {
        bool signUp;
        QString email;
        QString password;
        QString confirm;
        bool enabled;
    } cases[] = {
        {false, QStringLiteral("a@"), QStringLiteral("12345678"), {}, true},
        {false, QStringLiteral("a@b"), QStringLiteral("1234567"), {}, false},
        {false, QStringLiteral("ab"), QStringLiteral("12345678"), {}, false},
        // Seven letters, one of them written with a combining accent: still seven.
        {false, QStringLiteral("a@b"), QStringLiteral("abcdefe\u0301"), {}, false},
        {false, QStringLiteral("a@b"), QStringLiteral("abcdefge\u0301"), {}, true},
        {true, QStringLiteral("a@b"), QStringLiteral("Password"), QStringLiteral("password"), false},
        {true, QStringLiteral("a@b"), QStringLiteral("Password"), QStringLiteral("Password"), true},
        {false, QStringLiteral("a@b"), QStringLiteral("Password"), QStringLiteral("other"), true},
    };
    for (const Case &c : cases) {
        // A new view for each row, so no text or mode carries over from the one before.
        LoginView view(account, themeStore);
        view.resize(600, 800);
        view.show();
        // The mode comes first, as the confirmation field shows only when signing up.
        QTest::mouseClick(c.signUp ? view.signUpModeButton() : view.signInModeButton(), Qt::LeftButton);
        type(view.emailField(), c.email);
        type(view.passwordField(), c.password);
        // When signing in that field is hidden, so the text goes straight into the model to show
        // that a mismatch is ignored there.
        if (c.signUp)
            type(view.confirmField(), c.confirm);
        else
            view.model().setConfirm(c.confirm);
        EXPECT_EQ(view.submitButton()->isEnabled(), c.enabled)
            << c.email.toStdString() << " / " << c.password.toStdString();
        EXPECT_EQ(view.submitButton()->text(), c.signUp ? QStringLiteral("Create Account") : QStringLiteral("Sign In"));
    }
}

TEST_F(LoginViewTest, switching_modes_clears_messages_and_keeps_fields)
{
    LoginView view(account, themeStore);
    view.show();
    // Replaces the address from the setup with one whose scheme is refused, so that submitting
    // gives an error message without a server's help.
    account.setServerURL(QStringLiteral("ftp://relay.example.org"));
    type(view.emailField(), QStringLiteral("a@b"));
    type(view.passwordField(), QStringLiteral("password1"));
    QTest::mouseClick(view.submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !view.model().busy(); }));
    EXPECT_TRUE(view.errorLabel()->isVisible());
    EXPECT_EQ(view.errorLabel()->text(), QStringLiteral("Enter a valid https server URL."));

    QTest::mouseClick(view.signUpModeButton(), Qt::LeftButton);
    EXPECT_FALSE(view.errorLabel()->isVisible());
    EXPECT_TRUE(view.confirmField()->isVisible());
    EXPECT_FALSE(view.forgotButton()->isVisible());
    type(view.confirmField(), QStringLiteral("password1"));
    QTest::mouseClick(view.signInModeButton(), Qt::LeftButton);
    EXPECT_FALSE(view.confirmField()->isVisible());
    // The field was hidden in between but kept its text, so switching back and forth loses no
    // input.
    EXPECT_EQ(view.confirmField()->text(), QStringLiteral("password1"));
    EXPECT_EQ(view.emailField()->text(), QStringLiteral("a@b"));
    EXPECT_TRUE(relay.requests().isEmpty());
}

TEST_F(LoginViewTest, a_reset_request_shows_the_notice_with_the_address_as_typed)
{
    LoginView view(account, themeStore);
    view.show();
    // Without an address there is nowhere to send a link.
    EXPECT_FALSE(view.forgotButton()->isEnabled());
    type(view.emailField(), QStringLiteral(" Ann@Example.org "));
    EXPECT_TRUE(view.forgotButton()->isEnabled()); // the password does not matter
    QTest::mouseClick(view.forgotButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view.noticeLabel()->isVisible(); }));
    // The two spaces after "for" and the one before the comma are right: the notice repeats the
    // address with the spaces that were typed.
    EXPECT_EQ(view.noticeLabel()->text(),
              QStringLiteral("If an account exists for  Ann@Example.org , we've emailed a reset link. Check your "
                             "inbox (and spam)."));
    ASSERT_EQ(relay.requests().size(), 1);
    EXPECT_EQ(relay.requests().first().path, "/auth/forgot");

    // Changing the mode removes a notice just as it removes an error.
    QTest::mouseClick(view.signUpModeButton(), Qt::LeftButton);
    EXPECT_FALSE(view.noticeLabel()->isVisible());
}

TEST_F(LoginViewTest, return_in_a_field_starts_nothing)
{
    LoginView view(account, themeStore);
    view.show();
    // Both fields are valid, so the button could be pressed; otherwise the missing request would
    // prove nothing about the Return key.
    type(view.emailField(), QStringLiteral("a@b"));
    type(view.passwordField(), QStringLiteral("password1"));
    QTest::keyClick(view.passwordField(), Qt::Key_Return);
    QTest::keyClick(view.emailField(), Qt::Key_Enter);
    // Gives work queued by the key presses a chance to run before the checks.
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.model().busy());
    EXPECT_TRUE(relay.requests().isEmpty());
}

TEST_F(LoginViewTest, the_sheet_closes_itself_after_signing_in)
{
    LoginSheet sheet(account, themeStore);
    sheet.show();
    // The view belongs to the sheet, so the pointer is used only while the sheet exists.
    LoginView *view = sheet.view();
    EXPECT_EQ(sheet.size(), QSize(480, 620));
    // Inside the sheet the view has no skip button, but it does have window controls.
    EXPECT_EQ(view->skipButton(), nullptr);
    ASSERT_NE(view->windowControls(), nullptr);
    type(view->emailField(), QStringLiteral("a@b"));
    type(view->passwordField(), QStringLiteral("password1"));
    QTest::mouseClick(view->submitButton(), Qt::LeftButton);
    EXPECT_FALSE(view->submitButton()->isEnabled()); // busy
    // Nothing here closes the sheet, so it can only disappear through the successful sign-in.
    ASSERT_TRUE(waitUntil([&] { return !sheet.isVisible(); }));
    EXPECT_TRUE(account.isSignedIn());
}

TEST_F(LoginViewTest, a_refused_sign_in_shows_the_relay_text_for_an_html_body)
{
    // Set before the click, since the responder copies this reply when the login request arrives.
    loginReply = relayReply(502, "<html>Bad Gateway</html>", "text/html");
    LoginView view(account, themeStore);
    view.show();
    type(view.emailField(), QStringLiteral("a@b"));
    type(view.passwordField(), QStringLiteral("password1"));
    QTest::mouseClick(view.submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view.errorLabel()->isVisible(); }));
    // An HTML body has no "error" value to show, so the text after the colon falls back to the
    // status, "HTTP 502".
    EXPECT_EQ(view.errorLabel()->text(), QStringLiteral("relay 502: HTTP 502"));
    // The view is ready for another try, with the button enabled again and the account still
    // signed out.
    EXPECT_TRUE(view.submitButton()->isEnabled());
    EXPECT_FALSE(account.isSignedIn());
}
