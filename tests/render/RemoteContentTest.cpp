/*
 * Checks what markdown views, notebook cells and HTML cards fetch from the network, using a local
 * server that records its requests. Documents embed the server's addresses through remote(), and
 * hits() later counts the requests for one path. Since a count of zero could also mean that the
 * page never asked, the tests for remote content set the blocked load against one that does reach
 * the server, either after a click on the bar or from a live card.
 */
#include "RenderTestSupport.h"

#include "core/LaterPass.h"
#include "render/HTMLCard.h"
#include "render/HTMLWebView.h"
#include "render/MarkdownCellView.h"
#include "render/MarkdownView.h"
#include "render/RemoteContentBar.h"
#include "render/RenderedMarkdown.h"
#include "render/WebPage.h"
#include "support/LocalHttpServer.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"
#include "support/TestTheme.h"
#include "support/UrlCatcher.h"
#include "theme/ThemeStore.h"

#include <QPushButton>
#include <QWebEngineScript>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

// What a document or a card restored from a file may load: nothing from the
// network until the user allows it (a card from a file: never), no script of
// a saved page, and no navigation away; links go to the desktop's browser.
class RemoteContentTest : public ::testing::Test
{
protected:
    // This and the theme are fixture members, so they outlive the views and cards that the tests
    // create as locals.
    LaterPass later;
    TestTheme themeStore;

    // A fatal failure here keeps the test body from running, so no test builds addresses from a
    // server that is not listening.
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    // The parts are simply joined, so the path brings its own leading slash.
    QString remote(const char *path) const { return server.url().toString() + QLatin1String(path); }
    // Paths are compared whole, so "/img-live" and "/img-saved" are counted apart.
    int hits(const char *path) const
    {
        int count = 0;
        for (const LocalHttpServer::Request &request : server.requests())
            count += request.path == path ? 1 : 0;
        return count;
    }
    // Reads through the application world, which works even where the page's own scripts are off.
    // The selector is placed between single quotes and so must not contain any.
    static QString text(QWebEnginePage *page, const QString &selector)
    {
        return evaluate(page, QStringLiteral("document.querySelector('%1').textContent").arg(selector), 5000,
                        QWebEngineScript::ApplicationWorld)
            .toString();
    }

    LocalHttpServer server;
    TempProject project;
};

TEST_F(RemoteContentTest, a_markdown_file_loads_its_remote_picture_only_once_the_user_allows_it)
{
    project.write(QStringLiteral("notes.md"),
                  QStringLiteral("# Notes\n\n![chart](%1)\n").arg(remote("/chart.png")).toUtf8());
    MarkdownView view(QUrl::fromLocalFile(project.filePath(QStringLiteral("notes.md"))), false, themeStore);
    view.resize(820, 680);
    view.show();

    ASSERT_TRUE(waitUntil([&] { return !view.remoteContentBar()->isHidden(); }));
    // The empty request list means something only after the load has completed, when an unblocked
    // picture would have been asked for.
    ASSERT_TRUE(waitForLoad(view.webView()->page()));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(view.remoteContentBar()->loadButton()->text(), QString::fromLatin1(RemoteContentBar::ButtonText));

    QTest::mouseClick(view.remoteContentBar()->loadButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return hits("/chart.png") == 1; }));
    EXPECT_TRUE(view.remoteContentBar()->isHidden());
    // One load with the picture held back, and one more after the user allowed it.
    EXPECT_EQ(view.pageLoadCount(), 2);
}

TEST_F(RemoteContentTest, a_link_clicked_in_a_markdown_file_opens_in_the_browser_and_the_view_stays)
{
    // Must exist before the click, so that the link ends up in its list.
    UrlCatcher browser(QStringLiteral("http"));
    project.write(QStringLiteral("notes.md"),
                  QStringLiteral("# Notes\n\nSee [the site](%1).\n").arg(remote("/site")).toUtf8());
    MarkdownView view(QUrl::fromLocalFile(project.filePath(QStringLiteral("notes.md"))), false, themeStore);
    view.resize(820, 680);
    view.show();
    ASSERT_TRUE(waitForLoad(view.webView()->page()));
    const QUrl shown = view.webView()->page()->url();

    ASSERT_TRUE(clickSelector(view.webView(), QStringLiteral("a")));
    ASSERT_TRUE(waitUntil([&] { return !browser.urls.isEmpty(); }));
    EXPECT_EQ(browser.urls, QList<QUrl>{QUrl(remote("/site"))});
    EXPECT_EQ(view.webView()->page()->url(), shown);
    EXPECT_EQ(text(view.webView()->page(), QStringLiteral("h1")), QStringLiteral("Notes"));
    // The address was handed over but not fetched by the view itself.
    EXPECT_EQ(hits("/site"), 0);
}

TEST_F(RemoteContentTest, a_notebook_cell_loads_remote_pictures_and_backgrounds_only_once_allowed)
{
    // Covers two routes to the network: a markdown picture and a background image in inline CSS.
    MarkdownCellView cell(QStringLiteral("![p](%1)\n\n<span style=\"display:inline-block;width:40px;height:20px;"
                                         "background-image:url(%2)\">x</span>")
                              .arg(remote("/cell.png"), remote("/background.png")),
                          themeStore);
    // Only the width is imposed; the cell keeps the height it chose for itself.
    cell.resize(500, cell.height());
    cell.show();

    ASSERT_TRUE(waitUntil([&] { return !cell.remoteContentBar()->isHidden(); }));
    ASSERT_TRUE(waitForLoad(cell.renderedView()->page()));
    EXPECT_TRUE(server.requests().isEmpty());
    // The cell makes room for the bar above its page.
    EXPECT_TRUE(waitUntil([&] {
        // With a content height of 120.4 and a bar of 36, for example, the cell must be 156 high
        // and its page start at 36. Both are polled because the layout settles after the load.
        return cell.height() == qRound(cell.cellHeight()) + cell.remoteContentBar()->height()
               && cell.renderedView()->y() == cell.remoteContentBar()->height();
    }));

    QTest::mouseClick(cell.remoteContentBar()->loadButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return hits("/cell.png") == 1 && hits("/background.png") == 1; }));
    // Once the bar is gone, its height must be given back.
    EXPECT_TRUE(waitUntil([&] { return cell.height() == qRound(cell.cellHeight()); }));
}

TEST_F(RemoteContentTest, an_inert_card_runs_no_script_loads_nothing_remote_and_never_navigates)
{
    // The same page live reaches the server: the server would see an inert card's requests.
    const auto page = [&](const QString &tag) {
        // Each kind of resource gets its own path plus the tag, so a leak can be named. The script
        // swaps "saved" for "ran", which makes the paragraph's text show whether it was executed.
        return QStringLiteral("<p id=\"said\">saved</p><img src=\"%1\">"
                              "<div style=\"width:20px;height:20px;background:url(%2)\"></div>"
                              "<link rel=\"stylesheet\" href=\"%3\"><iframe src=\"%4\"></iframe>"
                              "<script>document.getElementById('said').textContent = 'ran';"
                              "fetch('%5');</script>"
                              "<meta http-equiv=\"refresh\" content=\"0;url=%6\">")
            .arg(remote("/img") + tag, remote("/background") + tag, remote("/style") + tag, remote("/frame") + tag,
                 remote("/script") + tag, remote("/refresh") + tag);
    };
    HTMLCard live(page(QStringLiteral("-live")), 620, false, themeStore, later);
    live.resize(500, 400);
    live.show();
    ASSERT_TRUE(waitUntil(
        [&] { return hits("/img-live") >= 1 && hits("/script-live") >= 1 && hits("/refresh-live") >= 1; }));

    HTMLCard card(page(QStringLiteral("-saved")), 620, false, themeStore, later, {}, nullptr, WebPage::Content::inert);
    card.resize(500, 400);
    card.show();
    ASSERT_TRUE(waitForLoad(card.webView()->page()));
    EXPECT_EQ(text(card.webView()->page(), QStringLiteral("#said")), QStringLiteral("saved"));
    // The page stays what it was given, refresh and frame included.
    EXPECT_EQ(card.webView()->page()->url().scheme(), QStringLiteral("data"));
    // The path is added to the failure message, since the loop would otherwise not tell which
    // resource got through.
    for (const char *path : {"/img-saved", "/background-saved", "/style-saved", "/frame-saved", "/script-saved",
                             "/refresh-saved"})
        EXPECT_EQ(hits(path), 0) << path;
    // At least one request was attempted and stopped, so the zeros above do not come from a page
    // that asked for nothing.
    EXPECT_GE(card.webView()->webPage()->blockedRemoteRequests(), 1);
    // Measured without the page's scripts.
    EXPECT_TRUE(waitUntil([&] { return card.cardHeight() > HTMLCard::StartHeight; })) << card.cardHeight();
}

} // namespace
