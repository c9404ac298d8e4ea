/*
 * Drives WebViewController against a real web view, local files and loopback servers. The browser
 * tests build a Browser, start a load, and then poll the controller's state, because loading,
 * blocking and failing all finish later than the call that caused them. What arrived is judged
 * from two sides: the text of the page's body, and the requests that the local server recorded.
 * Two further tests need no browser, since they check only the static functions that turn typed
 * text into an address and build the placeholder page.
 */
#include "RenderTestSupport.h"

#include "config/BrowserGuardrails.h"
#include "render/WebPage.h"
#include "render/WebViewController.h"
#include "support/LocalHttpServer.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"
#include "theme/Palette.h"
#include "platform/UserDefaults.h"

#include <QDir>

#include <algorithm>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebEngineView>
#include <gtest/gtest.h>

using vantle::test::evaluate;
using vantle::test::LocalHttpServer;
using vantle::test::TempProject;
using vantle::test::waitUntil;

namespace {

// The upper limit for each wait in these tests; reaching it makes the wait report false.
constexpr int ControllerTimeoutMs = 20000;

// Requests for the page itself, not the favicon the engine may ask for.
qsizetype pageRequests(const LocalHttpServer &server)
{
    // The two iterators come from separate calls to requests(), so it has to hand out the same
    // list both times. Only the exact path "/" counts, so "/plain" would not.
    return std::count_if(server.requests().begin(), server.requests().end(),
                         [](const LocalHttpServer::Request &request) { return request.path == "/"; });
}

QString bodyText(WebViewController &web)
{
    // A document can lack a body while it is being built, so the script yields an empty string
    // then instead of raising an error.
    return evaluate(web.page(), QStringLiteral("document.body ? document.body.innerText : ''")).toString();
}

bool waitForBody(WebViewController &web, const QString &text)
{
    // Both conditions are needed. An idle controller may still show the previous page, and the
    // text alone could appear before the load has ended. The text is matched as a fragment, so an
    // empty one would match any page.
    return waitUntil([&] { return !web.isLoading() && bodyText(web).contains(text); }, ControllerTimeoutMs);
}

// A controller on a guard of its own, its view on screen.
struct Browser
{
    // The declaration order matters: guard is built from guardDefaults and web from guard. Members
    // are destroyed in reverse, so web goes first and guardDefaults last.
    UserDefaults guardDefaults;
    BrowserGuardrails guard{guardDefaults};
    WebViewController web{guard};

    Browser()
    {
        web.webView()->resize(500, 400);
        web.webView()->show();
    }
};

LocalHttpServer::Reply htmlReply(const QByteArray &body)
{
    LocalHttpServer::Reply reply;
    reply.body = body;
    reply.contentType = "text/html; charset=utf-8";
    return reply;
}

TEST(WebViewController, typed_addresses)
{
    struct Case
    {
        const char *typed;
        const char *loads; // empty: nothing
    };
    const Case cases[] = {
        {"   \n\t ", ""},
        {"", ""},
        {"  example.com \n", "https://example.com"},
        {"localhost:8080/docs", "https://localhost:8080/docs"},
        {"http://127.0.0.1:5000/", "http://127.0.0.1:5000/"},
        {"ftp://files.example.com", "ftp://files.example.com"},
        {"see ftp://x", ""}, // "://" anywhere: no prefix, and it does not parse
        {"https://exa mple.com", ""},
    };
    for (const Case &c : cases) {
        const auto url = WebViewController::addressFromTyped(QString::fromUtf8(c.typed));
        // A first character of zero marks the empty string, meaning that no address may come back.
        // In the other branch value_or turns a missing address into an empty one, so the check
        // fails with a message and never reads an empty optional.
        if (!*c.loads)
            EXPECT_FALSE(url.has_value()) << c.typed;
        else
            EXPECT_EQ(url.value_or(QUrl()).toString(), QString::fromUtf8(c.loads)) << c.typed;
    }
}

TEST(WebViewController, placeholder_follows_the_theme)
{
    const QString light = WebViewController::placeholderHTML(AppTheme::light);
    EXPECT_TRUE(light.contains(QStringLiteral("<style>body{background:#f6f6f4;color:#5f6368;\n")));
    // Seven line breaks with none at the end pin the page to eight lines.
    EXPECT_EQ(light.count(QLatin1Char('\n')), 7);
    EXPECT_FALSE(light.endsWith(QLatin1Char('\n')));
    const struct
    {
        AppTheme theme;
        const char *background;
    } dark[] = {{AppTheme::matrix, "#000000"},
                {AppTheme::amber, "#0d0a00"},
                {AppTheme::ocean, "#070c12"},
                {AppTheme::contrast, "#000000"}};
    // The dark themes share one text colour and differ only in background, so the expected rule is
    // built from the row's background alone.
    for (const auto &c : dark)
        EXPECT_TRUE(WebViewController::placeholderHTML(c.theme).contains(
            QStringLiteral("background:%1;color:#9aa0a6;").arg(QString::fromLatin1(c.background))))
            << c.background;
}

TEST(WebViewController, starts_on_the_placeholder_without_an_address)
{
    Browser browser;
    ASSERT_TRUE(waitForBody(browser.web, QStringLiteral("No HTML file selected.")));
    EXPECT_TRUE(browser.web.showsPlaceholder());
    // The placeholder is a loaded page, yet it must not count as an address, so both the current
    // address and the address text stay empty.
    EXPECT_FALSE(browser.web.currentURL().has_value());
    EXPECT_TRUE(browser.web.urlString().isEmpty());
    EXPECT_FALSE(browser.web.canGoBack());
}

TEST(WebViewController, local_files_vendor_scripts_and_placeholder_only_when_blank)
{
    Browser browser;
    TempProject project;
    project.write(QStringLiteral("Page.HTML"), "<html><body>upper case page</body></html>");
    project.write(QStringLiteral("old.htm"), "<html><body>old page</body></html>");
    const QUrl root = QUrl::fromLocalFile(project.path());

    // The .htm page has to go first. Once the .html page has loaded, the vendor folder exists and
    // its absence could no longer be checked.
    browser.web.loadFile(QUrl::fromLocalFile(project.filePath(QStringLiteral("old.htm"))), root);
    ASSERT_TRUE(waitForBody(browser.web, QStringLiteral("old page")));
    EXPECT_FALSE(QDir(project.filePath(QStringLiteral("vendor"))).exists()) << "only .html gets the vendor folder";

    // The upper-case extension shows that the test for .html ignores case.
    browser.web.loadFile(QUrl::fromLocalFile(project.filePath(QStringLiteral("Page.HTML"))), root);
    ASSERT_TRUE(waitForBody(browser.web, QStringLiteral("upper case page")));
    EXPECT_TRUE(QDir(project.filePath(QStringLiteral("vendor"))).exists());
    EXPECT_TRUE(browser.web.urlString().endsWith(QStringLiteral("/Page.HTML")))
        << browser.web.urlString().toStdString();
    // Two files have been loaded one after the other, so there is now a page to go back to.
    EXPECT_TRUE(browser.web.canGoBack());

    // A page with an address stays; typed text gives way to it when a load ends.
    browser.web.showPlaceholderIfBlank();
    // This overwrites the address text, so the wait below cannot succeed until the reload has put
    // the page's address back.
    browser.web.setUrlString(QStringLiteral("half typed"));
    browser.web.webView()->reload();
    ASSERT_TRUE(
        waitUntil([&] { return browser.web.urlString().endsWith(QStringLiteral("/Page.HTML")); }, ControllerTimeoutMs));
    EXPECT_TRUE(bodyText(browser.web).contains(QStringLiteral("upper case page")));
}

TEST(WebViewController, a_failed_load_without_an_address_keeps_the_typed_text)
{
    Browser browser;
    // The placeholder must have finished loading before the spy is created, or its own loading
    // signals would be counted below.
    ASSERT_TRUE(waitForBody(browser.web, QStringLiteral("No HTML file selected.")));
    // A port that was just free and closed again: the connection is refused.
    QTcpServer probe;
    // Port 0 lets the system pick a free port. It has to be read before close(), after which the
    // server no longer reports one.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    QSignalSpy loading(&browser.web, &WebViewController::isLoadingChanged);
    browser.web.setUrlString(QStringLiteral("my typed text"));
    browser.web.loadRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
    // Two changes are expected, one when loading starts and one when it ends. Checking isLoading()
    // alone would succeed at once, before the load had begun.
    ASSERT_TRUE(waitUntil([&] { return loading.size() >= 2 && !browser.web.isLoading(); }, ControllerTimeoutMs));
    EXPECT_EQ(browser.web.urlString(), QStringLiteral("my typed text"));
}

TEST(WebViewController, the_guard_sees_main_frames_frames_and_redirects)
{
    Browser browser;
    // Names under .test are reserved for testing, so they belong to no real site.
    browser.guard.setDenylist({QStringLiteral("blocked.test")});
    LocalHttpServer server;
    ASSERT_TRUE(server.listen());
    // Paths other than the two special ones get the plain page, which is how "/plain" is answered.
    server.setResponder([](const LocalHttpServer::Request &request) {
        if (request.path == "/redirect") {
            LocalHttpServer::Reply reply;
            reply.status = 302;
            reply.headers = {"Location: http://m.blocked.test/landing"};
            return reply;
        }
        if (request.path == "/framed")
            return htmlReply("<html><body>outer page<iframe src=\"http://blocked.test/inner\"></iframe></body></html>");
        return htmlReply("<html><body>plain page</body></html>");
    });

    // The typed address.
    browser.web.setUrlString(QStringLiteral("blocked.test/start"));
    browser.web.go();
    ASSERT_TRUE(waitUntil([&] { return browser.web.blockedReason().has_value(); }, ControllerTimeoutMs));
    EXPECT_EQ(browser.web.blockedReason()->message(), QStringLiteral("blocked.test is on your blocked-sites list."));
    EXPECT_EQ(browser.web.blockedURL().value_or(QUrl()).toString(), QStringLiteral("https://blocked.test/start"));

    // The block outlives a later successful navigation, until it is cleared.
    browser.web.loadRequest(server.url().resolved(QUrl(QStringLiteral("/plain"))));
    ASSERT_TRUE(waitForBody(browser.web, QStringLiteral("plain page")));
    EXPECT_TRUE(browser.web.blockedReason().has_value());
    // Without clearing, the next wait would see the old reason and end before the redirect had
    // been followed.
    browser.web.clearBlock();

    // A redirect from an allowed site.
    browser.web.loadRequest(server.url().resolved(QUrl(QStringLiteral("/redirect"))));
    ASSERT_TRUE(waitUntil([&] { return browser.web.blockedReason().has_value(); }, ControllerTimeoutMs));
    // The list names only blocked.test, so this also shows that an entry covers its subdomains.
    EXPECT_EQ(browser.web.blockedURL()->host(), QStringLiteral("m.blocked.test"));
    browser.web.clearBlock();

    // A frame inside an allowed page.
    browser.web.loadRequest(server.url().resolved(QUrl(QStringLiteral("/framed"))));
    ASSERT_TRUE(waitUntil([&] { return browser.web.blockedReason().has_value(); }, ControllerTimeoutMs));
    EXPECT_EQ(browser.web.blockedURL()->path(), QStringLiteral("/inner"));
    // Blocking the frame stops only the frame; the page around it still loads and shows its text.
    EXPECT_TRUE(waitForBody(browser.web, QStringLiteral("outer page")));
    for (const auto &request : server.requests())
        EXPECT_NE(request.path, QByteArray("/landing"));
}

TEST(WebViewController, continue_anyway_opens_the_flagged_page_once)
{
    Browser browser;
    LocalHttpServer rawIP;
    if (!rawIP.listen(QHostAddress(QStringLiteral("127.0.0.2"))))
        GTEST_SKIP() << "no loopback address 127.0.0.2 here";
    rawIP.setReply(htmlReply("<html><body>served on a raw address</body></html>"));
    const QString address = rawIP.url().toString() + QStringLiteral("/");

    browser.web.continueAnyway(); // nothing blocked: nothing happens
    EXPECT_TRUE(rawIP.requests().isEmpty());

    browser.web.setUrlString(address);
    browser.web.go();
    ASSERT_TRUE(waitUntil([&] { return browser.web.blockedReason().has_value(); }, ControllerTimeoutMs));
    EXPECT_EQ(browser.web.blockedReason()->kind, BrowserBlockReason::Kind::suspiciousPattern);
    // The guard decides before anything is sent: the block is in place and the server has seen no
    // request.
    EXPECT_TRUE(rawIP.requests().isEmpty());

    browser.web.continueAnyway();
    // The reason is gone as soon as the call returns, before the page has arrived.
    EXPECT_FALSE(browser.web.blockedReason().has_value());
    ASSERT_TRUE(waitForBody(browser.web, QStringLiteral("served on a raw address")));
    EXPECT_FALSE(browser.web.blockedReason().has_value());
    EXPECT_EQ(pageRequests(rawIP), 1);

    // The pass was for that one load: the guard judges the address again.
    browser.web.go();
    ASSERT_TRUE(waitUntil([&] { return browser.web.blockedReason().has_value(); }, ControllerTimeoutMs));
    // The count stays at 1, so the second attempt was blocked before it reached the server.
    EXPECT_EQ(pageRequests(rawIP), 1);
}

} // namespace

TEST(WebViewController, a_request_that_never_answers_is_stopped_after_its_time_out)
{
    // A server that takes the connection and never says a word.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> held;
    // One signal may stand for several waiting connections, so the loop takes them all. The
    // sockets belong to the server, which deletes them, so the list needs no clean-up.
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *socket = silent.nextPendingConnection())
            held.append(socket);
    });
    Browser browser;
    browser.web.setRequestTimeout(500);
    browser.web.loadRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort())));
    // The order of the waits carries the proof. Loading must be seen to start, or the last wait
    // could pass too early, and the server must hold a connection, so that a refused one cannot
    // explain why loading ended.
    ASSERT_TRUE(waitUntil([&] { return browser.web.isLoading(); }, ControllerTimeoutMs));
    ASSERT_TRUE(waitUntil([&] { return !held.isEmpty(); }, ControllerTimeoutMs));
    EXPECT_TRUE(waitUntil([&] { return !browser.web.isLoading(); }, ControllerTimeoutMs));
}
