/*
 * Drives the real main window by clicks and keys to check what the preview shows and which
 * addresses the browser guard holds back. The fixture writes a temporary project of two pages and
 * prepares the services before a window is built from them. Window and test share those services,
 * so a server address or denylist set through a service takes effect on screen, and an entry made
 * by clicks can be read back. Page text is fetched by running a script in the web page and waiting
 * for its reply. Loopback servers play the live sites and record the requests that reach them.
 */
#include "WindowServices.h"

#include "accounts/AccountStore.h"
#include "accounts/ServerStore.h"
#include "app/AppMainWindowViews.h"
#include "app/ContentView.h"
#include "app/MacRootView.h"
#include "app/MainWindow.h"
#include "chrome/SettingsRow.h"
#include "config/BrowserGuardrails.h"
#include "conversation-model/ConversationStore.h"
#include "project/ProjectStore.h"
#include "render/BlockedPage.h"
#include "render/PreviewView.h"
#include "render/WebPage.h"
#include "render/WebViewController.h"
#include "settings/BrowserGuardrailsView.h"
#include "settings/SettingsView.h"
#include "support/LocalHttpServer.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/TempProject.h"
#include "support/TestServices.h"
#include "support/Wait.h"

#include <QLabel>

#include <algorithm>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWebEngineView>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

// A ceiling, not a delay: a wait ends as soon as its condition holds. It is well above the 5000 ms
// that a single reading of the page text may take, so shows() can try several times.
constexpr int InAppPageTimeoutMs = 30000;

// Requests for the page itself, not the favicon the engine may ask for.
qsizetype inAppPageRequests(const LocalHttpServer &server)
{
    // Only the exact path "/" counts, so a request for /favicon.ico is left out.
    return std::count_if(server.requests().begin(), server.requests().end(),
                         [](const LocalHttpServer::Request &request) { return request.path == "/"; });
}

// The Preview tab of the real main window over a project of two pages.
class PreviewInApp : public ::testing::Test
{
protected:
    // Made first, so that it outlives the windows of the test.
    TestServices services;
    void SetUp() override
    {

        services.previewServer().resetForTesting();
        // There is no index.html at the top of the project, so the preview has to choose
        // sub/index.html over about.html.
        project.write(QStringLiteral("about.html"), "<html><body>about page</body></html>");
        project.write(QStringLiteral("sub/index.html"), "<html><body>sub index page</body></html>");
        services.project().setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
        services.account().setSkipped(true);
    }
    void TearDown() override
    {
        // The windows are local to the tests and already gone here. Both tests leave an entry in
        // the denylist, blocked.test or example.com, which must not reach the next one.
        services.browserGuardrails().setDenylist({});
        services.previewServer().resetForTesting();
        services.account().setSkipped(false);
        services.account().reloadForTesting();

        resetProjectRootForTesting();
    }

    static QString body(PreviewView &preview)
    {
        QString text;
        bool done = false;
        // The script's result arrives later through the callback, hence the done flag. A document
        // without a body yields an empty string instead of a script error.
        preview.web().page()->runJavaScript(QStringLiteral("document.body ? document.body.innerText : ''"),
                                            [&](const QVariant &value) {
                                                text = value.toString();
                                                done = true;
                                            });
        waitUntil([&] { return done; }, 5000);
        return text;
    }
    static bool shows(PreviewView &preview, const QString &text)
    {
        // Loading is tested first, so the script is not run while a page is still coming in. The
        // expected text must differ from that of the page shown before, or the wait could end on
        // the old page.
        return waitUntil([&] { return !preview.web().isLoading() && body(preview).contains(text); },
                         InAppPageTimeoutMs);
    }
    static void typeAddress(PreviewView &preview, const QString &address)
    {
        QLineEdit *field = preview.addressField();
        field->setFocus();
        // The field may still hold the last address, and typed keys would be added to it, so it is
        // emptied first. Return then submits the address as a user would.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, address);
        QTest::keyClick(field, Qt::Key_Return);
    }

    TempProject project;
};

} // namespace

TEST_F(PreviewInApp, files_served_site_and_guarded_addresses)
{
    MainWindow window(windowServices(services), appMainWindowViews(services));
    window.resize(1100, 760);
    window.show();
    // The clicks and pictures below need a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    MacRootView *root = window.contentView()->rootView();
    ASSERT_NE(root, nullptr);
    QTest::mouseClick(root->findChild<QToolButton *>(QStringLiteral("rail:preview")), Qt::LeftButton);
    auto *preview = qobject_cast<PreviewView *>(root->currentContent());
    ASSERT_NE(preview, nullptr);

    // The project's index page, in its subfolder, with the vendor scripts beside the project.
    ASSERT_TRUE(shows(*preview, QStringLiteral("sub index page")));
    // The button shows the path relative to the project's root, not just the file name.
    EXPECT_EQ(preview->fileMenuButton()->text(), QStringLiteral("sub/index.html"));
    EXPECT_TRUE(project.exists(QStringLiteral("vendor")));
    saveScreenshot(window, QStringLiteral("preview-page"));

    // A served site comes first; Reload goes through the token; clearing it brings the file back.
    LocalHttpServer server;
    ASSERT_TRUE(server.listen());
    LocalHttpServer::Reply reply;
    // This reply is used again for the raw address below, where only the body changes and the
    // content type stays text/html.
    reply.body = "<html><body>live site</body></html>";
    reply.contentType = "text/html";
    server.setReply(reply);
    services.previewServer().setURL(server.url());
    ASSERT_TRUE(shows(*preview, QStringLiteral("live site")));
    EXPECT_EQ(preview->serverLabel()->text(), QStringLiteral("Live server: ") + server.url().toString());
    // Both numbers are taken before the click, so that the changes can be put down to Reload
    // alone.
    const int token = services.previewServer().reloadToken();
    const qsizetype requests = server.requests().size();
    QTest::mouseClick(preview->reloadButton(), Qt::LeftButton);
    EXPECT_EQ(services.previewServer().reloadToken(), token + 1);
    // More requests, not exactly one more, since the engine may ask for a favicon too. The token
    // alone would not show that the page was fetched again.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() > requests; }, InAppPageTimeoutMs));
    services.previewServer().setURL(std::nullopt);
    ASSERT_TRUE(shows(*preview, QStringLiteral("sub index page")));

    // A blocked site: Go Back only. Nothing leaves this computer: the guard stops it first.
    services.browserGuardrails().setDenylist({QStringLiteral("blocked.test")});
    typeAddress(*preview, QStringLiteral("www.blocked.test"));
    BlockedPage *blocked = preview->blockedPage();
    ASSERT_TRUE(waitUntil([&] { return blocked->isVisible(); }, InAppPageTimeoutMs));
    EXPECT_EQ(blocked->messageLabel()->text(), QStringLiteral("blocked.test is on your blocked-sites list."));
    // A site on the user's own list offers no way on, unlike the raw address below.
    EXPECT_FALSE(blocked->continueButton()->isVisible());
    saveScreenshot(window, QStringLiteral("preview-blocked"));
    QTest::mouseClick(blocked->goBackButton(), Qt::LeftButton);
    EXPECT_FALSE(blocked->isVisible());

    // A raw address on this computer: flagged, and Continue Anyway opens it once.
    LocalHttpServer rawIP;
    // Some systems do not answer on 127.0.0.2. The skip leaves the test here, after the checks
    // above have run, and TearDown still follows.
    if (!rawIP.listen(QHostAddress(QStringLiteral("127.0.0.2"))))
        GTEST_SKIP() << "no loopback address 127.0.0.2 here";
    reply.body = "<html><body>raw address site</body></html>";
    rawIP.setReply(reply);
    // The slash makes the requested path "/", the one that inAppPageRequests() counts.
    typeAddress(*preview, rawIP.url().toString() + QStringLiteral("/"));
    ASSERT_TRUE(waitUntil([&] { return blocked->isVisible(); }, InAppPageTimeoutMs));
    EXPECT_TRUE(blocked->continueButton()->isVisible());
    // The warning must come before any traffic: the server has not been contacted at this point.
    EXPECT_TRUE(rawIP.requests().isEmpty());
    QTest::mouseClick(blocked->continueButton(), Qt::LeftButton);
    ASSERT_TRUE(shows(*preview, QStringLiteral("raw address site")));
    EXPECT_FALSE(blocked->isVisible());
    // Exactly one request shows that Continue Anyway loads the page once and that the stopped
    // attempt never reached the server.
    EXPECT_EQ(inAppPageRequests(rawIP), 1) << "the page itself, once (the engine may ask for a favicon as well)";
    EXPECT_EQ(preview->addressField()->text(), rawIP.url().toString() + QStringLiteral("/"));
}

TEST_F(PreviewInApp, the_guardrails_page_opens_from_the_settings_window)
{
    MainWindow window(windowServices(services), appMainWindowViews(services));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    MacRootView *root = window.contentView()->rootView();
    QTest::mouseClick(root->findChild<QToolButton *>(QStringLiteral("rail:settings")), Qt::LeftButton);
    auto *settings = qobject_cast<SettingsView *>(root->currentContent());
    ASSERT_NE(settings, nullptr);
    // The guardrails row is looked up only after this click on Agent Behaviour, and a missing row
    // fails the test before it is clicked.
    QTest::mouseClick(settings->row(SettingsPageId::behaviour), Qt::LeftButton);
    SettingsRow *row = settings->row(SettingsPageId::browserGuardrails);
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_EQ(settings->currentTitle(), QStringLiteral("Browser Guardrails"));
    auto *page = qobject_cast<BrowserGuardrailsView *>(settings->currentPage());
    ASSERT_NE(page, nullptr);
    page->newDenyField()->setText(QStringLiteral("Example.com"));
    page->addDenyButton()->click();
    // Typed as Example.com and stored as example.com: hosts are put in lower case when added.
    // Comparing the whole list also shows that there is just one entry.
    EXPECT_EQ(services.browserGuardrails().denylist(), QStringList{QStringLiteral("example.com")});
}
