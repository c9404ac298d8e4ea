/*
 * Runs the program's real window against a local HTTP server in the relay's place and walks
 * through signing in, use as a guest, signing out, the profile sheet and a refused deletion. The
 * fixture clears the saved session and the skipped choice, then installs a responder that answers
 * by path; start() opens the window and points the account at that server. The account outlives
 * the window, so tests change it through account() and use reloadForTesting() to make it read the
 * saved state again.
 */
#include "app/AccountMenuButton.h"
#include "app/ContentView.h"
#include "app/InAppTest.h"
#include "app/MacRootView.h"
#include "config/RelaySession.h"
#include "remote-screen/ChangeEmailSheet.h"
#include "remote-screen/LoginView.h"
#include "remote-screen/ProfileSheet.h"
#include "remote-screen/ProfileView.h"
#include "runtime/SideChannel.h"
#include "support/RuntimeBridge.h"
#include "support/LocalHttpServer.h"
#include "support/RelayReply.h"
#include "support/Screenshot.h"
#include "theme/ThemeStore.h"

#include <QBuffer>
#include <QDir>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

using namespace vantle::test;

namespace {

// The token carries the account id: a compact {"aid": id} object in base64url without padding,
// then a dot and a fixed ending. The URL alphabet keeps '+', '/' and '=' out of it.
QString accountToken(const QString &id)
{
    const QByteArray claim = QJsonDocument(QJsonObject{{"aid", id}}).toJson(QJsonDocument::Compact);
    return QString::fromLatin1(claim.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
           + QStringLiteral(".sig");
}

// The whole program against a fake relay on loopback: the sign-in screen at
// the first start, going on without an account, signing in and out, and the
// account menu and profile sheet of the main window.
class AccountInApp : public InAppTest
{
protected:
    void SetUp() override
    {
        InAppTest::SetUp();
        clearRelaySession();
        account().setSkipped(false);
        // The reload comes after both resets, so that the account reads the cleared state and the
        // first start really is one.
        account().reloadForTesting();
        ASSERT_TRUE(relay.listen());
        // The status answer says the email isn't verified, which the profile's banner and Resend
        // button depend on. The deletion is refused with 409, and a path not named here gets an
        // empty object with status 200.
        relay.setResponder([](const LocalHttpServer::Request &request) {
            if (request.path == "/auth/login")
                return relayReply(200, QJsonDocument(QJsonObject{{"token", accountToken("acct-9")}}).toJson());
            if (request.path == "/auth/status")
                return relayReply(200, R"({"verified":false,"email":"ann@example.org"})");
            if (request.path == "/auth/delete")
                return relayReply(409, R"({"error":"companions still registered"})");
            return relayReply(200, "{}");
        });
    }
    void TearDown() override
    {
        InAppTest::TearDown();
        clearRelaySession();
        // shoot() and the tests work with the program's theme, so the dark one is stored again for
        // whatever runs next.
        ThemeStore(beforeApp.scope).setTheme(AppTheme::matrix);
        account().setProfilePhoto(std::nullopt);
        account().reloadForTesting();
    }

    // The program's window, its account on the test's relay.
    ContentView *start()
    {
        // Null means that the window didn't open; callers assert on the result before they use it.
        if (!openWindow())
            return nullptr;
        account().setServerURL(relay.url().toString());
        return window->contentView();
    }

    // Gives null when no sign-in screen is up, since qobject_cast passes a null pointer through.
    static LoginView *loginOf(ContentView &content) { return qobject_cast<LoginView *>(content.signInView()); }

    // Saves the widget once in each theme. processEvents() lets the theme change reach the widgets
    // before the picture is taken, and matrix, the dark theme, is set again at the end so that the
    // next step starts from it.
    void shoot(QWidget &widget, const QString &name)
    {
        for (AppTheme theme : {AppTheme::matrix, AppTheme::light}) {
            app->theme().setTheme(theme);
            QCoreApplication::processEvents();
            saveScreenshot(widget,
                           QStringLiteral("account-") + name
                               + (theme == AppTheme::light ? QStringLiteral("-light") : QStringLiteral("-dark")));
        }
        app->theme().setTheme(AppTheme::matrix);
    }

    // A folder that doesn't exist gives an empty list, so a project without saved chats counts 0.
    QStringList chatFiles() const
    {
        return QDir(project.path() + u'/' + QString::fromLatin1(SideChannel::Conversations))
            .entryList({QStringLiteral("*.json")}, QDir::Files);
    }

    LocalHttpServer relay;
};

} // namespace

TEST_F(AccountInApp, going_on_without_an_account_holds_after_a_restart)
{
    ContentView *content = start();
    ASSERT_NE(content, nullptr);
    LoginView *login = loginOf(*content);
    ASSERT_NE(login, nullptr) << "the first start shows the sign-in screen";
    EXPECT_FALSE(login->presentedModally());
    shoot(*window, QStringLiteral("sign-in"));

    QTest::mouseClick(login->skipButton(), Qt::LeftButton);
    ASSERT_NE(content->rootView(), nullptr);

    // Plays a restart inside one process: the program goes, the runtime is shut down, and the
    // account reads its saved state again. The skipped choice must therefore have been stored and
    // not only remembered.
    app.reset();
    runtimeBridge().shutDown();
    account().reloadForTesting();
    content = start();
    ASSERT_NE(content, nullptr);
    EXPECT_NE(content->rootView(), nullptr);
    EXPECT_EQ(content->signInView(), nullptr);
}

TEST_F(AccountInApp, signing_in_and_out_through_the_window)
{
    ContentView *content = start();
    ASSERT_NE(content, nullptr);
    LoginView *login = loginOf(*content);
    ASSERT_NE(login, nullptr);
    QTest::keyClicks(login->emailField(), QStringLiteral("ann@example.org"));
    QTest::keyClicks(login->passwordField(), QStringLiteral("correct horse"));
    QTest::mouseClick(login->submitButton(), Qt::LeftButton);
    // The sign-in makes a round trip to the server, so the main view comes some time after the
    // click; skipping, in the test above, shows it at once.
    ASSERT_TRUE(waitUntil([&] { return content->rootView() != nullptr; }, 10000));
    EXPECT_EQ(relay.requests().first().path, "/auth/login");

    MacRootView *root = content->rootView();
    auto *menu = root->findChild<AccountMenuButton *>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->text(), QStringLiteral("ann@example.org"));
    EXPECT_EQ(menu->accountMenu()->actions().first()->text(), QStringLiteral("ann@example.org"));
    shoot(*window, QStringLiteral("main-window"));

    // The profile sheet, signed in: banner, Resend, Change Email, photo.
    root->setShowProfile(true);
    auto *sheet = window->findChild<ProfileSheet *>();
    ASSERT_NE(sheet, nullptr);
    ProfileView *profile = sheet->view();
    // The banner depends on the status answer, which comes after the login. Waiting for the email
    // and for at least three requests keeps the checks below from reading the sheet too early.
    ASSERT_TRUE(waitUntil([&] { return account().email().has_value() && relay.requests().size() >= 3; }));
    EXPECT_EQ(profile->titleLabel()->text(), QStringLiteral("ann@example.org"));
    EXPECT_EQ(profile->bannerTitle()->text(), QStringLiteral("Email not verified"));
    EXPECT_TRUE(profile->resendButton()->isVisible());
    // A real PNG is made in memory, so the sheet gets data it can decode. The remove button must
    // appear once a photo is set and hide again as soon as it is clicked.
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(QColor(0x2a, 0x9d, 0x8f));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    account().setProfilePhoto(png);
    EXPECT_TRUE(profile->removePhotoButton()->isVisible());
    shoot(*sheet, QStringLiteral("profile-signed-in"));
    QTest::mouseClick(profile->removePhotoButton(), Qt::LeftButton);
    EXPECT_FALSE(profile->removePhotoButton()->isVisible());

    QTest::mouseClick(profile->changeEmailButton(), Qt::LeftButton);
    auto *change = sheet->findChild<ChangeEmailSheet *>();
    ASSERT_NE(change, nullptr);
    ASSERT_TRUE(waitUntil([&] { return change->isVisible(); }));
    shoot(*change, QStringLiteral("change-email"));
    change->reject();
    root->setShowProfile(false);

    // Sign Out from the menu: the conversation is saved before the window goes.
    // The signed-in account has projects of its own: this one is opened in it.
    app->services().project().setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
    // Gives the conversation a line worth saving; the one file counted after signing out is this
    // chat.
    root->chatVM().transcript().appendLine(QStringLiteral("$ remember this"), TerminalLine::Style::prompt);
    // The action is found by its text and stays null if the menu has none, which the assertion
    // catches before trigger().
    QAction *signOut = nullptr;
    for (QAction *action : menu->accountMenu()->actions()) {
        if (action->text() == QStringLiteral("Sign Out"))
            signOut = action;
    }
    ASSERT_NE(signOut, nullptr);
    signOut->trigger();
    // The window goes back to the sign-in screen after the chat is saved, so once that screen is
    // up the file can be counted.
    ASSERT_TRUE(waitUntil([&] { return content->signInView() != nullptr; }));
    EXPECT_EQ(content->rootView(), nullptr);
    EXPECT_EQ(chatFiles().size(), 1);
    EXPECT_FALSE(account().isSignedIn());
}

TEST_F(AccountInApp, the_guest_profile_and_a_refused_deletion)
{
    // Set before start(), so the window opens on the main view as a guest without a click on the
    // skip button.
    account().setSkipped(true);
    ContentView *content = start();
    ASSERT_NE(content, nullptr);
    MacRootView *root = content->rootView();
    ASSERT_NE(root, nullptr);
    root->setShowProfile(true);
    auto *sheet = window->findChild<ProfileSheet *>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->view()->titleLabel()->text(), QStringLiteral("Guest"));
    EXPECT_TRUE(sheet->view()->signInButton()->isVisible());
    shoot(*sheet, QStringLiteral("profile-guest"));
    root->setShowProfile(false);
    // The guest's sheet goes after its event; the next one is a new sheet.
    ASSERT_TRUE(waitUntil([&] { return window->findChild<ProfileSheet *>() == nullptr; }));

    // Signed in, the relay refuses the deletion: the alert, still signed in.
    ASSERT_TRUE(saveRelaySession(relay.url().toString(), QStringLiteral("ann@example.org"), accountToken("acct-9")));
    account().reloadForTesting();
    // The account has just changed under the open window, so the main view is asked for again
    // instead of using the earlier pointer.
    root = content->rootView();
    ASSERT_NE(root, nullptr);
    root->setShowProfile(true);
    sheet = window->findChild<ProfileSheet *>();
    ASSERT_NE(sheet, nullptr);
    QString failure;
    // Declared after failure, so it is destroyed first: that cuts the connection before the string
    // the lambda writes to is gone.
    QObject listening; // the window keeps the sheet past the test body
    QObject::connect(sheet->view(), &ProfileView::deleteFailed, &listening,
                     [&](const QString &text) { failure = text; });
    sheet->view()->deleteAccount();
    ASSERT_TRUE(waitUntil([&] { return !failure.isEmpty(); }));
    EXPECT_EQ(failure, QStringLiteral("relay 409: companions still registered"));
    // The refused deletion must leave the session as it was, with the main view still open.
    EXPECT_TRUE(account().isSignedIn());
    EXPECT_NE(content->rootView(), nullptr);
}
