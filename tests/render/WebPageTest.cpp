/*
 * Loads real pages in a web view and checks what they may reach and how they talk to the host.
 * Most pages post their findings to a "probe" handler, which collects them in a list, and the
 * tests spin the event loop until the expected posts arrive. Loading and posting are asynchronous,
 * so a result is read only after such a wait. The last test needs no page: it asks the folder
 * guard directly about paths on disk.
 */
#include "RenderTestSupport.h"

#include "render/FolderAccessGuard.h"
#include "render/PageSchemeHandler.h"
#include "render/WebPage.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"

#include <QJsonValue>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <gtest/gtest.h>

using vantle::test::evaluate;
using vantle::test::TempProject;
using vantle::test::waitForLoad;
using vantle::test::waitUntil;

namespace {

// A page that reports through the "probe" handler.
struct ProbedPage
{
    // Declared before page, whose initialiser hands this view to the WebPage constructor.
    QWebEngineView view;
    WebPage *page = new WebPage(&view);
    QList<QJsonValue> posts;

    ProbedPage()
    {
        // Registered before any load, so that the page's first script already finds the handler.
        // The lambda keeps this, so the object has to stay where it was built. Posts are appended
        // in order of arrival, which the tests rely on when they index the list.
        page->addMessageHandler(QStringLiteral("probe"), [this](const QJsonValue &body) { posts << body; });
        view.setPage(page);
        view.resize(400, 300);
        view.show();
    }
};

TEST(WebPage, handlers_exist_at_document_start_and_early_posts_are_not_lost)
{
    ProbedPage probed;
    // The first post comes from the head, before the body exists, and so needs the handlers in
    // place at document start. The three posts also cover a string, an object and a number. The
    // last statement stores whether an unregistered name exists as the text "true" or "false",
    // since dataset holds strings.
    probed.page->loadHtml(QStringLiteral(
        "<html><head><script>window.webkit.messageHandlers.probe.postMessage('early');</script></head>"
        "<body><script>window.webkit.messageHandlers.probe.postMessage({n: 3});"
        "window.webkit.messageHandlers.probe.postMessage(42);"
        "document.body.dataset.other = String(!!window.webkit.messageHandlers.resize);</script></body></html>"));
    ASSERT_TRUE(waitUntil([&] { return probed.posts.size() == 3; }, 15000)) << probed.posts.size();
    EXPECT_EQ(probed.posts[0].toString(), QStringLiteral("early"));
    EXPECT_EQ(probed.posts[1].toObject().value(QStringLiteral("n")).toInt(), 3);
    EXPECT_EQ(probed.posts[2].toDouble(), 42);
    // Only the names the host added exist.
    EXPECT_EQ(evaluate(probed.page, QStringLiteral("document.body.dataset.other")).toString(), QStringLiteral("false"));
}

// Chromium sometimes creates a document before the start scripts reach its
// renderer. The page below undoes what they did, as if they had never run:
// the host runs them after the load, and the page's later posts arrive.
TEST(WebPage, start_scripts_missed_by_a_document_run_after_its_load)
{
    ProbedPage probed;
    probed.page->loadHtml(QStringLiteral("<html><body><script>delete window.__vantleStartScripts;"
                                         "delete window.webkit;</script><p>x</p></body></html>"));
    ASSERT_TRUE(waitForLoad(probed.page));
    // The flag returning shows that the start scripts ran again. Posting before that would fail
    // inside the page, because its own script deleted window.webkit.
    ASSERT_TRUE(waitUntil(
        [&] { return evaluate(probed.page, QStringLiteral("window.__vantleStartScripts === true")).toBool(); }, 15000));
    evaluate(probed.page, QStringLiteral("window.webkit.messageHandlers.probe.postMessage('late'); 0"));
    ASSERT_TRUE(waitUntil([&] { return !probed.posts.isEmpty(); }, 15000));
    // Comparing the whole list also rules out a second delivery caused by the scripts running
    // twice.
    EXPECT_EQ(probed.posts, QList<QJsonValue>{QJsonValue(QStringLiteral("late"))});
}

TEST(WebPage, pages_over_the_inline_limit_are_served_by_the_page_scheme)
{
    ProbedPage probed;
    // The filler alone is 2,097,152 characters, so the page is over the limit whatever the markup
    // around it adds.
    const QString filler(2 * 1024 * 1024, u'x');
    probed.page->loadHtml(
        QStringLiteral("<html><body><p id=\"p\">big</p><div style=\"display:none\">") + filler
        + QStringLiteral(
            "</div><script>window.webkit.messageHandlers.probe.postMessage(document.getElementById('p').textContent)"
            "</script></body></html>"));
    // Read straight after loadHtml, without a wait: the route is chosen during the call, not when
    // the load ends.
    EXPECT_TRUE(probed.page->servedByScheme());
    ASSERT_TRUE(waitUntil([&] { return !probed.posts.isEmpty(); }, 20000));
    EXPECT_EQ(probed.posts[0].toString(), QStringLiteral("big"));

    // The handler is looked up by profile, so the count is compared with its earlier value and not
    // with a fixed number.
    const qsizetype published = PageSchemeHandler::of(probed.page->profile()).publishedCount();
    probed.page->loadHtml(QStringLiteral("<p>small</p>"));
    EXPECT_FALSE(probed.page->servedByScheme());
    EXPECT_EQ(PageSchemeHandler::of(probed.page->profile()).publishedCount(), published - 1); // the big page is let go
}

TEST(WebPage, pages_that_grow_past_the_data_url_limit_when_encoded_load_too)
{
    // Under 2 MB as text, over it once percent-encoded: markup grows by half,
    // text in other scripts threefold.
    const QString markup = QStringLiteral("<span class=\"x\">a b</span>\n").repeated(45000);
    // 358,400 characters of three UTF-8 bytes each make 1,075,200 bytes, under the limit of
    // 2,097,152. Percent-encoding writes each byte as three characters, 3,225,600 in all, which is
    // over it.
    const QString cjk = QString(350 * 1024, QChar(0x6F22));
    for (const QString &filler : {markup, cjk}) {
        ASSERT_LT(filler.toUtf8().size(), 2 * 1024 * 1024);
        EXPECT_FALSE(WebPage::fitsInline(filler));
        // A new page for each filler, so that posts starts empty and the wait below cannot be met
        // by the previous round.
        ProbedPage probed;
        probed.page->loadHtml(QStringLiteral("<html><body><p id=\"p\">loaded</p><div style=\"display:none\">") + filler
                              + QStringLiteral("</div><script>window.webkit.messageHandlers.probe.postMessage("
                                               "document.getElementById('p').textContent)</script></body></html>"));
        ASSERT_TRUE(waitUntil([&] { return !probed.posts.isEmpty(); }, 20000));
        EXPECT_EQ(probed.posts[0].toString(), QStringLiteral("loaded"));
    }
    // The counterpart to the refusals above: a fitsInline that refused everything would fail here.
    EXPECT_TRUE(WebPage::fitsInline(QStringLiteral("<p>small</p>")));
}

TEST(WebPage, file_access_stays_inside_the_read_access_folder)
{
    TempProject project;
    project.write(QStringLiteral("site/inside.txt"), "inside");
    project.write(QStringLiteral("outside.txt"), "outside");
    // A failed fetch becomes the text 'blocked' instead of an exception, so both outcomes reach
    // the host in one post. Promise.all keeps the order of its inputs, whichever fetch ends first.
    project.write(
        QStringLiteral("site/index.html"),
        "<html><body><script>"
        "function probe(src){return fetch(src).then(function(r){return r.text()}).catch(function(){return 'blocked'})}"
        "Promise.all([probe('inside.txt'), probe('../outside.txt')]).then(function(r){"
        "window.webkit.messageHandlers.probe.postMessage(r.join('|'))});"
        "</script></body></html>");
    ProbedPage probed;
    probed.page->setReadAccessFolder(project.filePath(QStringLiteral("site")));
    // Lets a page loaded from a file fetch other files at all. The "inside" half of the result
    // shows that such fetches work, so "blocked" is not a general failure.
    probed.page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    probed.page->load(QUrl::fromLocalFile(project.filePath(QStringLiteral("site/index.html"))));
    ASSERT_TRUE(waitUntil([&] { return !probed.posts.isEmpty(); }, 15000));
    EXPECT_EQ(probed.posts[0].toString(), QStringLiteral("inside|blocked"));
}

TEST(WebPage, pages_from_text_read_no_files_and_unknown_schemes_go_nowhere)
{
    TempProject project;
    project.write(QStringLiteral("secret.txt"), "secret");
    ProbedPage probed;
    QList<QUrl> commandLinks;
    probed.page->setCommandLinkHandler([&](const QUrl &url) { commandLinks << url; });
    probed.page->loadHtml(
        QStringLiteral("<html><body><h1 id=\"t\">stay</h1><a id=\"a\" href=\"strange-scheme://x\">x</a>"
                       "<a id=\"last\" href=\"vantle://help\">last</a>"
                       "<img src=\"%1\" onload=\"window.webkit.messageHandlers.probe.postMessage('read')\" "
                       "onerror=\"window.webkit.messageHandlers.probe.postMessage('refused')\"></body></html>")
            .arg(QUrl::fromLocalFile(project.filePath(QStringLiteral("secret.txt"))).toString()));
    ASSERT_TRUE(waitUntil([&] { return !probed.posts.isEmpty(); }, 15000));
    EXPECT_EQ(probed.posts[0].toString(), QStringLiteral("refused"));
    // Links are decided in the order they are clicked: once the later one has
    // been handed over, the unknown one has been decided too.
    ASSERT_TRUE(vantle::test::clickElement(&probed.view, QStringLiteral("a")));
    ASSERT_TRUE(vantle::test::clickElement(&probed.view, QStringLiteral("last")));
    ASSERT_TRUE(waitUntil([&] { return !commandLinks.isEmpty(); }));
    // The heading can still be read, so neither click replaced the document.
    EXPECT_EQ(evaluate(probed.page, QStringLiteral("document.getElementById('t').textContent")).toString(),
              QStringLiteral("stay"));
}

TEST(FolderAccessGuard, resolves_dot_dot_and_links_before_deciding)
{
    TempProject project;
    project.write(QStringLiteral("site/a.html"), "a");
    project.write(QStringLiteral("elsewhere/b.txt"), "b");
    // The first argument is the target and the second the new link: site/link leads out of the
    // site folder.
    QFile::link(project.filePath(QStringLiteral("elsewhere")), project.filePath(QStringLiteral("site/link")));
    FolderAccessGuard guard;
    EXPECT_FALSE(guard.allows(project.filePath(QStringLiteral("site/a.html")))); // no folder: no files
    guard.setFolder(project.filePath(QStringLiteral("site")));
    EXPECT_TRUE(guard.allows(project.filePath(QStringLiteral("site/a.html"))));
    // A path need not exist to be decided; here both the folder and the file are missing.
    EXPECT_TRUE(guard.allows(project.filePath(QStringLiteral("site/missing/x.js"))));
    EXPECT_FALSE(guard.allows(project.filePath(QStringLiteral("site/../elsewhere/b.txt"))));
    // As text this path lies under site, but it resolves to elsewhere/b.txt.
    EXPECT_FALSE(guard.allows(project.filePath(QStringLiteral("site/link/b.txt"))));
    // Shares the leading characters "site" with the folder without being inside it, so comparing
    // bare string prefixes would wrongly allow it.
    EXPECT_FALSE(guard.allows(project.filePath(QStringLiteral("site-other/x"))));
}

} // namespace
