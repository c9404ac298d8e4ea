/*
 * Runs the profile sheet with a real account store against a loopback HTTP server and checks what
 * the user reads and can click, as a guest and signed in. The server answers from two fields of
 * the fixture, so a test steers the next response by assigning to them before it triggers a
 * request. A signed-in test stores the relay session first and then builds the sheet, so the page
 * opens in that state. Clicks start requests whose answers arrive through the event loop, which is
 * why results are awaited and not read straight after the click.
 */
#include "accounts/AccountStore.h"
#include "accounts/UsageStore.h"
#include "config/AccountScope.h"
#include "config/RelaySession.h"
#include "config/SettingsStore.h"
#include "remote-screen/ProfileSheet.h"
#include "remote-screen/ProfileView.h"
#include "theme/ThemeStore.h"

#include "support/LocalHttpServer.h"
#include "support/RelayReply.h"
#include "support/Wait.h"
#include "support/TestSettings.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

using vantle::test::LocalHttpServer;
using vantle::test::relayReply;
using vantle::test::waitUntil;

namespace {

class ProfileViewTest : public ::testing::Test
{
protected:
    AccountScope accountScope;
    ThemeStore themeStore{accountScope};
    vantle::test::TestSettings stored;

    void SetUp() override
    {
        ASSERT_TRUE(relay.listen());
        // The lambda captures the fixture and reads status and refusal when a request arrives, not
        // when the responder is set. A test can therefore change either field halfway through, and
        // the next request gets the new answer. Paths other than these three get an empty JSON
        // object with status 200.
        relay.setResponder([this](const LocalHttpServer::Request &request) {
            if (request.path == "/auth/status")
                return relayReply(200, status);
            if (request.path == "/auth/delete" || request.path == "/auth/resend-verification")
                return refusal;
            return relayReply(200, "{}");
        });
    }

    void TearDown() override
    {
        // Alerts are top-level windows, so they are looked for among the application's windows and
        // not below the sheet. One left open would still be found by name when a later test calls
        // openAlert.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox *>(widget))
                widget->close();
        }
        // The stored session goes first, so that the reload below finds nothing to sign in with
        // and leaves the account as a guest.
        clearRelaySession();
        account.setProfilePhoto(std::nullopt);
        account.reloadForTesting();
    }

    // The account store is built together with the fixture, before the session is saved, so it has
    // to be reloaded to pick the session up.
    void signIn()
    {
        ASSERT_TRUE(saveRelaySession(relay.url().toString(), QStringLiteral("ann@example.org"), QStringLiteral("t")));
        account.reloadForTesting();
    }

    ProfileView *makeView()
    {
        sheet = std::make_unique<ProfileSheet>(account, stored.settings, themeStore, usage);
        // isVisible() is true only when the parents are shown too, so without this call the
        // positive visibility checks in the tests would fail.
        sheet->show();
        return sheet->view();
    }

    // Polls the top-level windows until a visible one has the given object name, because an alert
    // may appear only after a server answer. Returns null when the wait runs out, so callers
    // assert on the result before they use it.
    static QMessageBox *openAlert(const QString &name)
    {
        QMessageBox *found = nullptr;
        waitUntil([&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (widget->objectName() == name && widget->isVisible())
                    found = qobject_cast<QMessageBox *>(widget);
            }
            return found != nullptr;
        });
        return found;
    }

    LocalHttpServer relay;
    QByteArray status = R"({"verified":false})";
    LocalHttpServer::Reply refusal = relayReply(200, "{}");
    UsageStore usage{accountScope};
    AccountStore account{accountScope};
    // Members are destroyed in reverse order, so being last makes the sheet go before the account,
    // usage and theme stores it was built with.
    std::unique_ptr<ProfileSheet> sheet;
};

// Encodes a plain red 64 by 64 image in memory, which gives the photo test real PNG bytes without
// a file on disk.
QByteArray png()
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST_F(ProfileViewTest, a_guest_sees_the_guest_form)
{
    ProfileView *view = makeView();
    EXPECT_EQ(sheet->size(), QSize(560, 640));
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Guest"));
    EXPECT_EQ(view->captionLabel()->text(), QStringLiteral("Using the app without an account"));
    EXPECT_FALSE(view->verificationBanner()->isVisible());
    EXPECT_FALSE(view->changeEmailButton()->isVisible());
    EXPECT_FALSE(view->signOutButton()->isVisible());
    EXPECT_TRUE(view->signInButton()->isVisible());
    EXPECT_EQ(view->avatarButton()->accessibleName(), QStringLiteral("Add a profile photo"));
    ASSERT_NE(view->doneButton(), nullptr);
    QTest::mouseClick(view->doneButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(ProfileViewTest, signed_in_the_banner_follows_the_status_and_resend)
{
    signIn();
    // Makes the resend request fail. The status path has its own field, so the banner still reads
    // the address as unverified.
    refusal = relayReply(500, "{}");
    ProfileView *view = makeView();
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("ann@example.org"));
    EXPECT_TRUE(view->verificationBanner()->isVisible());
    EXPECT_EQ(view->bannerTitle()->text(), QStringLiteral("Email not verified"));
    EXPECT_EQ(view->bannerHint()->text(), QStringLiteral("Check your inbox for the verification link."));

    QTest::mouseClick(view->resendButton(), Qt::LeftButton);
    // Checked before the wait below, so it sees the state between the click and the answer: the
    // new label is up and the button is disabled, which blocks a second send. The button becoming
    // enabled again is then the sign that the answer was handled.
    EXPECT_EQ(view->resendButton()->text(), QStringLiteral("Sending…"));
    EXPECT_FALSE(view->resendButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return view->resendButton()->isEnabled(); }));
    EXPECT_EQ(view->bannerHint()->text(), QStringLiteral("Couldn't send right now. Try again shortly."));

    // A bounced address is still unverified. The refresh is awaited, so the account holds the new
    // status before it is checked, and the next refresh moves the same open view on to verified.
    status = R"({"verified":false,"bounced":true})";
    QCoro::waitFor(account.refreshStatus());
    EXPECT_TRUE(account.emailBounced());
    status = R"({"verified":true})";
    QCoro::waitFor(account.refreshStatus());
    EXPECT_EQ(view->bannerTitle()->text(), QStringLiteral("Email verified"));
    EXPECT_FALSE(view->resendButton()->isVisible());
    EXPECT_TRUE(view->changeEmailButton()->isVisible());
}

TEST_F(ProfileViewTest, a_photo_is_shown_and_removed)
{
    ProfileView *view = makeView();
    account.setProfilePhoto(png());
    EXPECT_TRUE(view->removePhotoButton()->isVisible());
    EXPECT_EQ(view->avatarButton()->accessibleName(), QStringLiteral("Change your profile photo"));
    QTest::mouseClick(view->removePhotoButton(), Qt::LeftButton);
    EXPECT_FALSE(view->removePhotoButton()->isVisible());
    EXPECT_EQ(account.photo(), std::nullopt);
}

TEST_F(ProfileViewTest, a_refused_deletion_shows_the_alert_and_stays_signed_in)
{
    signIn();
    refusal = relayReply(403, R"({"error":"confirm by mail first"})");
    ProfileView *view = makeView();
    QTest::mouseClick(view->deleteButton(), Qt::LeftButton);
    QMessageBox *confirm = openAlert(QStringLiteral("confirmDeleteAlert"));
    ASSERT_NE(confirm, nullptr);
    // The compared start of the sentence is exactly 48 characters long, counting the space after
    // "and", so the wording after it is free to vary.
    EXPECT_EQ(confirm->text().left(48), QStringLiteral("This permanently deletes your relay account and "));
    QPushButton *destroy = nullptr;
    // The button is found by its label, since the alert's standard roles say nothing about which
    // text the user sees. Without a match destroy stays null and the assertion stops the test
    // before the click.
    for (QAbstractButton *button : confirm->buttons()) {
        if (button->text() == QStringLiteral("Delete Account"))
            destroy = qobject_cast<QPushButton *>(button);
    }
    ASSERT_NE(destroy, nullptr);
    destroy->click();

    QMessageBox *error = openAlert(QStringLiteral("deleteErrorAlert"));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->windowTitle(), QStringLiteral("Couldn't delete account"));
    // The alert joins the HTTP status and the server's "error" member: 403 and "confirm by mail
    // first" give "relay 403: confirm by mail first".
    EXPECT_EQ(error->text(), QStringLiteral("relay 403: confirm by mail first"));
    EXPECT_TRUE(account.isSignedIn());
    EXPECT_TRUE(view->deleteButton()->isEnabled());
    error->close();

    // The same view tries again with an accepting server. Calling deleteAccount() directly needs
    // no click on the confirmation, and success shows as the account being signed out and the
    // title returning to the guest's.
    refusal = relayReply(200, "{}");
    view->deleteAccount();
    ASSERT_TRUE(waitUntil([this] { return !account.isSignedIn(); }));
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Guest"));
}
