/*
 * Puts a real preview widget on a temporary project and checks which page it shows, what its
 * controls say and when it starts a web engine view. The Preview fixture writes the files and sets
 * the project root before it builds the view, and a test then shows the widget and polls the
 * page's body text. Later steps change the theme, the server store or the guard that the view was
 * given, and wait for the view to follow. The selection rule is also tested on its own, as a table
 * without a widget.
 */
#include "RenderTestSupport.h"

#include "accounts/ServerStore.h"
#include "config/BrowserGuardrails.h"
#include "project/ProjectStore.h"
#include "render/BlockedPage.h"
#include "render/PreviewModel.h"
#include "render/PreviewView.h"
#include "render/WebPage.h"
#include "render/WebViewController.h"
#include "support/LocalHttpServer.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/TempProject.h"
#include "support/TestTheme.h"
#include "support/TestProjectStore.h"
#include "theme/ThemeStore.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QWebEngineView>
#include <gtest/gtest.h>

using vantle::test::evaluate;
using vantle::test::LocalHttpServer;
using vantle::test::saveScreenshot;
using vantle::test::TempProject;
using vantle::test::waitUntil;

namespace {

// Used for waits that hang on a page load or a rescan. evaluate() has its own shorter limit of
// 5000 ms, so several script calls fit into one such wait.
constexpr int PreviewTimeoutMs = 20000;

// An index page beats its place in the list: {about, index} with nothing selected gives index, and
// INDEX.HTML counts too. Without an index page the first file is taken. An empty list clears even
// a selection that was set, as the last row shows.
TEST(PreviewModel, selection_after_a_scan)
{
    const QUrl about = QUrl::fromLocalFile(QStringLiteral("/p/about.html"));
    const QUrl index = QUrl::fromLocalFile(QStringLiteral("/p/sub/index.html"));
    const QUrl upper = QUrl::fromLocalFile(QStringLiteral("/p/docs/INDEX.HTML"));
    const QUrl old = QUrl::fromLocalFile(QStringLiteral("/p/old.htm"));
    const QUrl gone = QUrl::fromLocalFile(QStringLiteral("/p/gone.html"));
    struct Case
    {
        QList<QUrl> files;
        std::optional<QUrl> selected;
        std::optional<QUrl> expected;
    };
    const Case cases[] = {
        {{about, index}, std::nullopt, index},
        {{about, upper}, std::nullopt, upper},
        {{about, index}, about, about}, // a selection that still exists stays
        {{about, old}, gone, about}, // a vanished one gives way to the first file
        {{old}, std::nullopt, old},
        {{}, about, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PreviewModel::chooseSelection(c.files, c.selected), c.expected);
}

// A preview over a temporary project, on screen, with a guard and theme of its own.
struct Preview
{
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;

    TempProject project;
    // Declared before the guard, which is constructed from it.
    UserDefaults guardDefaults;
    BrowserGuardrails guard{guardDefaults};
    vantle::test::TestTheme theme;
    ServerStore store;
    // Last member, so it is destroyed first, while the theme, store and guard handed to it still
    // exist.
    std::unique_ptr<PreviewView> view;

    explicit Preview(const QStringList &files)
    {
        // Each page names its own file, as in "page sub/index.html", so the body text alone tells
        // which file was loaded.
        for (const QString &file : files)
            project.write(file, "<html><body>page " + file.toUtf8() + "</body></html>");
        // Files and root are in place before the view is built, so its first look at the project
        // already finds them.
        projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
        view = std::make_unique<PreviewView>(theme, store, guard);
        view->resize(800, 600);
    }

    // Gives an empty string while the document has no body yet, or when the script does not answer
    // in time, so callers can simply poll again.
    QString body()
    {
        return evaluate(view->web().page(), QStringLiteral("document.body ? document.body.innerText : ''")).toString();
    }
    // The loading check comes first: during a load the page is not queried, and text of the
    // outgoing document cannot satisfy the wait. The match is a substring, so a short text may
    // also match a longer file name.
    bool showsBody(const QString &text)
    {
        return waitUntil([&] { return !view->web().isLoading() && body().contains(text); }, PreviewTimeoutMs);
    }
    QStringList menuItems() const
    {
        QStringList items;
        for (QAction *action : view->fileMenuButton()->menu()->actions())
            items << action->text();
        return items;
    }
};

TEST(PreviewView, shows_the_index_page_of_the_project_with_its_vendor_folder)
{
    // The nested index page must win over about.html, and the page in the dot folder must not be
    // listed. In the expected menu old.htm follows sub/index.html, so the entries are not simply
    // sorted by path.
    Preview preview({QStringLiteral("about.html"), QStringLiteral("sub/index.html"), QStringLiteral("old.htm"),
                     QStringLiteral(".hidden/secret.html")});
    preview.view->show();
    ASSERT_TRUE(preview.showsBody(QStringLiteral("page sub/index.html")));
    EXPECT_EQ(preview.view->fileMenuButton()->text(), QStringLiteral("sub/index.html"));
    EXPECT_EQ(preview.menuItems(),
              (QStringList{QStringLiteral("about.html"), QStringLiteral("sub/index.html"), QStringLiteral("old.htm")}));
    EXPECT_TRUE(preview.project.exists(QStringLiteral("vendor")));
    EXPECT_FALSE(preview.view->serverLabel()->isVisible());
    EXPECT_EQ(preview.view->statusSymbol(), QStringLiteral("lock.fill"));

    // Choosing from the menu loads; a later rescan keeps the choice although
    // another index.html has come.
    preview.view->fileMenuButton()->menu()->actions().at(0)->trigger();
    ASSERT_TRUE(preview.showsBody(QStringLiteral("page about.html")));
    preview.project.write(QStringLiteral("index.html"), "<html><body>new index</body></html>");
    preview.view->reloadButton()->click();
    // Three entries were listed and the new index.html makes four. Waiting for that count shows
    // the rescan is done; reading the button earlier would only test the old state.
    ASSERT_TRUE(waitUntil([&] { return preview.menuItems().size() == 4; }, PreviewTimeoutMs));
    EXPECT_EQ(preview.view->fileMenuButton()->text(), QStringLiteral("about.html"));
}

TEST(PreviewView, without_html_files_the_placeholder_and_an_empty_menu)
{
    Preview preview({QStringLiteral("notes.txt")});
    preview.view->show();
    ASSERT_TRUE(preview.showsBody(QStringLiteral("No HTML file selected.")));
    // The placeholder can be on screen while the scan still runs, so the button and the menu are
    // read only once it has ended.
    ASSERT_TRUE(waitUntil([&] { return !preview.view->model().isScanning(); }));
    EXPECT_EQ(preview.view->fileMenuButton()->text(), QStringLiteral("Local project files"));
    EXPECT_EQ(preview.menuItems(), QStringList{QStringLiteral("No HTML files yet")});
    EXPECT_TRUE(preview.view->addressField()->text().isEmpty()) << "the placeholder's data address never shows";
    saveScreenshot(*preview.view, QStringLiteral("preview-placeholder-dark"));

    // A theme change reloads the placeholder in the new colours, but leaves a real page alone.
    preview.theme.setTheme(AppTheme::light);
    // The reload is asynchronous, so the colour is polled. While the new document has no body the
    // script yields no colour string, which just counts as not yet. The comparison needs the
    // browser's computed form, with its spaces.
    ASSERT_TRUE(waitUntil(
        [&] {
            return evaluate(preview.view->web().page(),
                            QStringLiteral("getComputedStyle(document.body).backgroundColor"))
                       .toString()
                   == QStringLiteral("rgb(246, 246, 244)");
        },
        PreviewTimeoutMs));
    saveScreenshot(*preview.view, QStringLiteral("preview-placeholder-light"));
}

TEST(PreviewView, a_served_site_comes_first_and_reload_goes_through_the_token)
{
    LocalHttpServer server;
    ASSERT_TRUE(server.listen());
    LocalHttpServer::Reply reply;
    reply.body = "<html><body>served site</body></html>";
    reply.contentType = "text/html";
    server.setReply(reply);
    // The project has an index page of its own, so seeing the served text later proves that the
    // server takes precedence.
    Preview preview({QStringLiteral("index.html")});
    preview.view->show();
    ASSERT_TRUE(preview.showsBody(QStringLiteral("page index.html")));

    preview.store.setURL(server.url());
    ASSERT_TRUE(preview.showsBody(QStringLiteral("served site")));
    EXPECT_TRUE(preview.view->serverLabel()->isVisible());
    EXPECT_FALSE(preview.view->fileMenuButton()->isVisible());
    EXPECT_EQ(preview.view->serverLabel()->text(), QStringLiteral("Live server: ") + server.url().toString());
    EXPECT_EQ(preview.view->statusSymbol(), QStringLiteral("lock.open.fill")) << "plain http claims no lock";

    // Both values are taken before the click. The token must rise by exactly one at once, while
    // the request arrives later and is only compared with "more than before", since a browser may
    // ask for extra resources.
    const qsizetype before = server.requests().size();
    const int token = preview.store.reloadToken();
    preview.view->reloadButton()->click();
    EXPECT_EQ(preview.store.reloadToken(), token + 1);
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() > before; }, PreviewTimeoutMs));

    // Without a server URL the view falls back to the local file it showed before.
    preview.store.setURL(std::nullopt);
    ASSERT_TRUE(preview.showsBody(QStringLiteral("page index.html")));
    EXPECT_FALSE(preview.view->serverLabel()->isVisible());
}

TEST(PreviewView, makes_its_web_view_only_when_first_shown)
{
    LocalHttpServer server;
    ASSERT_TRUE(server.listen());
    LocalHttpServer::Reply reply;
    reply.body = "<html><body>served site</body></html>";
    reply.contentType = "text/html";
    server.setReply(reply);
    Preview preview({QStringLiteral("index.html")});

    // Out of sight, a served site, its reload and a change of theme start no web engine for it.
    preview.store.setURL(server.url());
    preview.store.bumpReloadToken();
    preview.theme.setTheme(AppTheme::light);
    // Checked twice: by the controller's own account and by looking for a web engine widget among
    // the view's children, which would catch one created by another route.
    EXPECT_FALSE(preview.view->web().hasView());
    EXPECT_TRUE(preview.view->findChildren<QWebEngineView *>().isEmpty());

    preview.view->show();
    // The first show must pick up the URL set while hidden; a view that ignored it would show
    // index.html instead.
    ASSERT_TRUE(preview.showsBody(QStringLiteral("served site")));
    EXPECT_EQ(preview.view->findChildren<QWebEngineView *>().size(), 1);
    EXPECT_TRUE(preview.view->web().webView()->isVisible());
    preview.theme.setTheme(AppTheme::matrix);
}

TEST(PreviewView, the_clear_button_empties_and_focuses_the_field)
{
    Preview preview({});
    preview.view->show();
    preview.view->activateWindow();
    // Keyboard focus needs an active window, so without this wait the final hasFocus() check could
    // fail for reasons outside the view.
    ASSERT_TRUE(QTest::qWaitForWindowActive(preview.view.get()));
    EXPECT_TRUE(preview.view->clearButton()->isHidden());
    QTest::keyClicks(preview.view->addressField(), QStringLiteral("example"));
    // Typing alone updates the controller's address; no Return key is pressed.
    EXPECT_EQ(preview.view->web().urlString(), QStringLiteral("example"));
    EXPECT_FALSE(preview.view->clearButton()->isHidden());
    preview.view->clearButton()->click();
    EXPECT_TRUE(preview.view->web().urlString().isEmpty());
    EXPECT_TRUE(preview.view->addressField()->text().isEmpty());
    EXPECT_TRUE(preview.view->clearButton()->isHidden());
    EXPECT_TRUE(preview.view->addressField()->hasFocus());
}

TEST(PreviewView, blocked_pages_offer_what_the_reason_allows)
{
    Preview preview({QStringLiteral("index.html")});
    preview.guard.setDenylist({QStringLiteral("blocked.test")});
    preview.view->show();
    // Loading a local page first gives the go-back button something to return to.
    ASSERT_TRUE(preview.showsBody(QStringLiteral("page index.html")));
    // Fetched once and used for both blocks below, so the view has to keep the same BlockedPage
    // object throughout.
    BlockedPage *blocked = preview.view->blockedPage();
    EXPECT_FALSE(blocked->isVisible());

    // The list holds blocked.test, yet the www host is caught as well, and the message names the
    // listed entry rather than the visited host.
    preview.view->web().setUrlString(QStringLiteral("http://www.blocked.test/"));
    preview.view->web().go();
    ASSERT_TRUE(waitUntil([&] { return blocked->isVisible(); }, PreviewTimeoutMs));
    EXPECT_EQ(blocked->messageLabel()->text(), QStringLiteral("blocked.test is on your blocked-sites list."));
    // A site on the user's list can only be left, not continued to.
    EXPECT_FALSE(blocked->continueButton()->isVisible());
    EXPECT_TRUE(blocked->goBackButton()->isVisible());
    blocked->goBackButton()->click();
    EXPECT_FALSE(blocked->isVisible());
    // Going back must clear the reason as well as hide the page.
    EXPECT_FALSE(preview.view->web().blockedReason().has_value());
    EXPECT_TRUE(preview.showsBody(QStringLiteral("page index.html")));

    // The user name before the host makes the address suspicious rather than forbidden, so here
    // the user may also continue.
    preview.view->web().setUrlString(QStringLiteral("https://user@example.org/"));
    preview.view->web().go();
    ASSERT_TRUE(waitUntil([&] { return blocked->isVisible(); }, PreviewTimeoutMs));
    EXPECT_TRUE(blocked->continueButton()->isVisible());
    EXPECT_TRUE(blocked->goBackButton()->isVisible());
    EXPECT_TRUE(blocked->messageLabel()->text().startsWith(QStringLiteral("This looks unsafe: ")));
    saveScreenshot(*preview.view, QStringLiteral("preview-blocked-dark"));
    preview.theme.setTheme(AppTheme::light);
    saveScreenshot(*preview.view, QStringLiteral("preview-blocked-light"));
    preview.theme.setTheme(AppTheme::matrix);
}

} // namespace
