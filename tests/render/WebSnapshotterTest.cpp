/*
 * Renders small pages from temporary projects through WebSnapshotter and checks the single result
 * each run hands back. Without a script the payload is a PNG and page errors come beside it; with
 * a script the payload is a JSON object that carries the errors itself. Each test builds a
 * snapshotter, spins the event loop until the callback has counted a call, then reads the stored
 * result. Tests about completing once run the loop a little further and check that the count has
 * not moved. The vendor tests mostly call the copying step directly on folders, without a page.
 */
#include "RenderTestSupport.h"

#include "render/WebSnapshotter.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/TempProject.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

using vantle::test::saveScreenshot;
using vantle::test::TempProject;
using vantle::test::waitUntil;

namespace {

struct Outcome
{
    // A count and not a flag, so that a second completion shows up.
    int calls = 0;
    SnapshotResult result;
};

// The callback writes into outcome through a reference, so outcome must outlive the snapshotter;
// the tests declare it first for that reason. A script of nullopt asks for a picture, while a
// QString, even an empty one, asks for a script result. The first number in timing is the
// time-out. The project folder goes along as the second URL, beside the page's own.
std::unique_ptr<WebSnapshotter> snap(const TempProject &project, const QString &page, std::optional<QString> script,
                                     Outcome &outcome, WebSnapshotter::Timing timing = {}, double width = 390,
                                     double height = 844)
{
    return std::make_unique<WebSnapshotter>(
        QUrl::fromLocalFile(project.filePath(page)), QUrl::fromLocalFile(project.path()), std::move(script), width,
        height,
        [&outcome](const SnapshotResult &result) {
            ++outcome.calls;
            outcome.result = result;
        },
        timing);
}

// Bytes that are not a JSON object give an empty object, so the checks on its values fail instead
// of crashing.
QJsonObject json(const QByteArray &bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

// Returns once the work already posted to the event loop (such as the
// snapshotter's own zero-time steps) has run.
void runPostedWork()
{
    // Bounds the timer's life: if the wait fails and the function returns, the pending shot dies
    // with context and cannot write to ran, which is gone by then.
    QObject context;
    bool ran = false;
    QTimer::singleShot(0, &context, [&] { ran = true; });
    ASSERT_TRUE(waitUntil([&] { return ran; }));
}

// Whether the time-out could still fire a second completion.
bool timeoutPending(const WebSnapshotter &snapshotter)
{
    // The timer is found by its object name. A missing timer counts as pending, so renaming it
    // makes the tests fail instead of letting them pass without checking anything.
    const auto *timeout = snapshotter.findChild<QTimer *>(QStringLiteral("renderTimeout"));
    return !timeout || timeout->isActive();
}

// Yields exactly two errors: a console.error with mixed arguments in the head and an uncaught
// exception at the end of the body. The title is set before the throw, so scripts run later can
// still read 'T'. The red box covers x 0 to 99 and y 0 to 49, as the body has no margin.
const QByteArray ErrorPage
    = "<html><head><style>body{margin:0;background:#ffffff}#box{width:100px;height:50px;background:#ff0000}</style>"
      "<script>console.error('first', 2, {a:1});</script></head>"
      "<body><div id=\"box\"></div><script>document.title='T';throw new Error('boom');</script></body></html>";

TEST(WebSnapshotter, takes_a_png_of_the_viewport_with_the_page_errors)
{
    TempProject project;
    project.write(QStringLiteral("index.html"), ErrorPage);
    Outcome outcome;
    auto snapshotter = snap(project, QStringLiteral("index.html"), std::nullopt, outcome);
    ASSERT_TRUE(waitUntil([&] { return outcome.calls > 0; }, 20000));
    ASSERT_TRUE(outcome.result.ok) << outcome.result.error.description.toStdString();
    const QImage image = QImage::fromData(outcome.result.payload, "PNG");
    ASSERT_FALSE(image.isNull());
    // The default size passed by snap, at one image pixel for each page unit.
    EXPECT_EQ(image.size(), QSize(390, 844));
    // (10, 10) lies inside the 100 by 50 red box; (200, 400) below is outside it, on the white
    // background.
    EXPECT_EQ(image.pixelColor(10, 10), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(200, 400), QColor(255, 255, 255));
    ASSERT_EQ(outcome.result.errors.size(), 2) << outcome.result.errors.join(u'|').toStdString();
    // Arguments are turned into text as String() would do it and joined by blanks, so an object
    // shows no content.
    EXPECT_EQ(outcome.result.errors[0], QStringLiteral("first 2 [object Object]"));
    EXPECT_TRUE(outcome.result.errors[1].contains(QLatin1String("boom")));
    EXPECT_TRUE(saveScreenshot(image, QStringLiteral("snapshot")));
    // The vendor folder is laid out beside the pages.
    EXPECT_TRUE(QFileInfo(project.filePath(QStringLiteral("vendor"))).isDir());
}

TEST(WebSnapshotter, runs_a_script_and_returns_its_result_object)
{
    // ok and key describe the JSON payload, not the outcome of the snapshot: a failing script has
    // its text under "error", a working one under "value".
    struct Case
    {
        const char *name;
        QString script;
        bool ok;
        const char *key;
        QString text;
    };
    // The value is that of the script's last expression, with no return needed. In the last row
    // the page receives an escaped quote, a real line end and an escaped one; '\n'.length is 1, so
    // a"b followed by 1 gives a"b1.
    const Case cases[] = {
        {"value", QStringLiteral("document.title + ':' + document.getElementById('box').offsetWidth"), true, "value",
         QStringLiteral("T:100")},
        {"empty script", QString(), true, "value", QStringLiteral("undefined")},
        {"throwing script", QStringLiteral("throw 'bad ' + 1"), false, "error", QStringLiteral("bad 1")},
        {"quotes and line ends", QStringLiteral("var s = \"a\\\"b\";\n s + '\\n'.length"), true, "value",
         QStringLiteral("a\"b1")},
    };
    TempProject project;
    project.write(QStringLiteral("index.html"), ErrorPage);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Outcome outcome;
        auto snapshotter = snap(project, QStringLiteral("index.html"), c.script, outcome);
        ASSERT_TRUE(waitUntil([&] { return outcome.calls > 0; }, 20000));
        // A script that throws still counts as a finished snapshot. Its failure appears only in
        // the payload's own ok, checked below.
        ASSERT_TRUE(outcome.result.ok) << outcome.result.error.description.toStdString();
        // With a script the page errors travel inside the payload, so the separate list stays
        // empty.
        EXPECT_TRUE(outcome.result.errors.isEmpty());
        const QJsonObject object = json(outcome.result.payload);
        EXPECT_EQ(object.value(QStringLiteral("ok")).toBool(), c.ok) << outcome.result.payload.toStdString();
        EXPECT_EQ(object.value(QLatin1String(c.key)).toString(), c.text);
        EXPECT_EQ(object.contains(QStringLiteral("value")), c.ok);
        EXPECT_EQ(object.value(QStringLiteral("errors")).toArray().size(), 2);
    }
}

TEST(WebSnapshotter, keeps_25_errors_of_at_most_500_characters)
{
    TempProject project;
    // Makes 40 errors: one of 600 characters, then e1 to e39. The first 25 are kept, so index 0 is
    // the long one cut to 500 and index 24 is e24.
    project.write(QStringLiteral("many.html"),
                  "<html><body><script>console.error('x'.repeat(600));"
                  "for (var i = 1; i < 40; i++) console.error('e' + i);</script></body></html>");
    Outcome outcome;
    auto snapshotter = snap(project, QStringLiteral("many.html"), std::nullopt, outcome);
    ASSERT_TRUE(waitUntil([&] { return outcome.calls > 0; }, 20000));
    ASSERT_TRUE(outcome.result.ok);
    ASSERT_EQ(outcome.result.errors.size(), 25);
    EXPECT_EQ(outcome.result.errors[0], QString(500, u'x'));
    EXPECT_EQ(outcome.result.errors[24], QStringLiteral("e24"));
}

TEST(WebSnapshotter, a_replaced_collector_gives_no_errors_but_still_a_picture)
{
    TempProject project;
    // The page overwrites the collected errors with an object that is no list. Reading them back
    // must then give an empty list and not spoil the picture.
    project.write(QStringLiteral("odd.html"),
                  "<html><body><script>console.error('x'); window.__vantleErrors = {a: 1};</script></body></html>");
    Outcome outcome;
    auto snapshotter = snap(project, QStringLiteral("odd.html"), std::nullopt, outcome);
    ASSERT_TRUE(waitUntil([&] { return outcome.calls > 0; }, 20000));
    ASSERT_TRUE(outcome.result.ok);
    EXPECT_TRUE(outcome.result.errors.isEmpty());
    EXPECT_FALSE(QImage::fromData(outcome.result.payload, "PNG").isNull());
}

TEST(WebSnapshotter, a_missing_page_fails_once_with_the_navigation_error)
{
    TempProject project;
    Outcome outcome;
    // The time-out leaves a slow engine room to report the failed load first.
    auto snapshotter = snap(project, QStringLiteral("missing.html"), std::nullopt, outcome, {6000, 600});
    ASSERT_TRUE(waitUntil([&] { return outcome.calls > 0; }, 20000));
    EXPECT_FALSE(outcome.result.ok);
    // The time-out reports under the snapshotter's own domain, so a different one shows that the
    // engine's load error got here first.
    EXPECT_NE(outcome.result.error.domain, QLatin1String(WebSnapshotter::ErrorDomain));
    EXPECT_TRUE(outcome.result.error.description.contains(QStringLiteral("FILE_NOT_FOUND")))
        << outcome.result.error.domain.toStdString() << " " << outcome.result.error.code << " "
        << outcome.result.error.description.toStdString();
    // Gives steps that were already queued the chance to complete a second time before the count
    // is read.
    runPostedWork();
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(timeoutPending(*snapshotter));
}

TEST(WebSnapshotter, a_page_that_never_finishes_times_out_once)
{
    // A loopback server that accepts and never answers keeps the page loading.
    QTcpServer server;
    // No port is given, so the system picks a free one; the page below is built with it.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> held;
    // Connections are taken and kept open without an answer, so the script request neither
    // succeeds nor fails and the load stays unfinished.
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] { held << server.nextPendingConnection(); });
    TempProject project;
    project.write(QStringLiteral("hang.html"),
                  QStringLiteral("<html><body><script src=\"http://127.0.0.1:%1/never.js\"></script></body></html>")
                      .arg(server.serverPort())
                      .toUtf8());
    Outcome outcome;
    auto snapshotter = snap(project, QStringLiteral("hang.html"), std::nullopt, outcome, {1500, 600});
    ASSERT_TRUE(waitUntil([&] { return outcome.calls > 0; }, 20000));
    EXPECT_FALSE(outcome.result.ok);
    EXPECT_EQ(outcome.result.error.domain, QStringLiteral("WebSnapshotter"));
    EXPECT_EQ(outcome.result.error.code, 1);
    EXPECT_EQ(outcome.result.error.description, QStringLiteral("render timed out"));
    // The script's load now ends, but the snapshotter no longer listens.
    qDeleteAll(held);
    // The list still holds pointers to the sockets just deleted.
    held.clear();
    runPostedWork();
    EXPECT_EQ(outcome.calls, 1);
}

TEST(WebSnapshotter, a_page_that_reloads_itself_still_gives_one_result)
{
    TempProject project;
    // The first load has no hash, so after 50 ms it adds #again and reloads. The second load finds
    // the hash and does nothing, which ends the cycle.
    project.write(QStringLiteral("reload.html"), "<html><body><script>if (!location.hash) setTimeout(function(){ "
                                                 "location.replace('reload.html#again'); location.reload(); }, 50);"
                                                 "</script></body></html>");
    Outcome outcome;
    auto snapshotter
        = snap(project, QStringLiteral("reload.html"), QStringLiteral("location.hash"), outcome, {4000, 600});
    // Only the number of completions matters here; the content of the result is left unchecked.
    ASSERT_TRUE(waitUntil([&] { return outcome.calls > 0; }, 20000));
    runPostedWork();
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(timeoutPending(*snapshotter));
}

TEST(WebSnapshotter, a_dropped_snapshotter_never_calls_back)
{
    TempProject project;
    project.write(QStringLiteral("index.html"), ErrorPage);
    Outcome outcome;
    auto snapshotter = snap(project, QStringLiteral("index.html"), std::nullopt, outcome, {1500, 600});
    // Destroyed before this test has run the event loop, so whatever the constructor queued is
    // still waiting when the object goes.
    snapshotter.reset();
    runPostedWork();
    EXPECT_EQ(outcome.calls, 0);
}

TEST(WebSnapshotter, vendor_scripts_are_copied_unless_the_size_already_matches)
{
    TempProject resources;
    // The two sources lie in different places on purpose: one in the WebVendor subfolder, one at
    // the top level of the resources. Both must be found.
    resources.write(QStringLiteral("WebVendor/react.production.min.js"), "react-v1");
    resources.write(QStringLiteral("react-dom.production.min.js"), "react-dom-top-level");
    TempProject site;
    site.write(QStringLiteral("vendor/react.production.min.js"), "other-v1"); // same size, other text

    WebSnapshotter::installVendorScripts(site.path(), resources.path());
    // "react-v1" and "other-v1" are both 8 characters long, and size is all that is compared, so
    // the site's file stays.
    EXPECT_EQ(site.read(QStringLiteral("vendor/react.production.min.js")), "other-v1");
    EXPECT_EQ(site.read(QStringLiteral("vendor/react-dom.production.min.js")), "react-dom-top-level");
    // A library with no source is skipped, and no empty file is left in its place.
    EXPECT_FALSE(site.exists(QStringLiteral("vendor/babel.min.js")));

    // Now 15 characters against 8, so the next call replaces the site's copy.
    resources.write(QStringLiteral("WebVendor/react.production.min.js"), "react-v2-longer");
    WebSnapshotter::installVendorScripts(site.path(), resources.path());
    EXPECT_EQ(site.read(QStringLiteral("vendor/react.production.min.js")), "react-v2-longer");

    TempProject fresh; // no vendor folder yet
    WebSnapshotter::installVendorScripts(fresh.path(), resources.path());
    EXPECT_EQ(fresh.read(QStringLiteral("vendor/react.production.min.js")), "react-v2-longer");
}

} // namespace

namespace {
TEST(WebSnapshotter, react_falls_back_to_the_system_packages_but_babel_does_not)
{
    TempProject resources; // none here
    TempProject system;
    system.write(QStringLiteral("react/umd/react.production.min.js"), "sys-react");
    system.write(QStringLiteral("@babel/standalone/babel.min.js"), "sys-babel");
    TempProject site;
    // The third argument names the folder for system packages, which keeps the result independent
    // of what this machine has installed.
    WebSnapshotter::installVendorScripts(site.path(), resources.path(), system.path());
    EXPECT_EQ(site.read(QStringLiteral("vendor/react.production.min.js")), "sys-react");
    // Debian's Babel is built for Node and fails in a page: never taken from there.
    EXPECT_FALSE(site.exists(QStringLiteral("vendor/babel.min.js")));
    // Found neither in the resources nor in the system folder, so it is left out while react is
    // still copied.
    EXPECT_FALSE(site.exists(QStringLiteral("vendor/react-dom.production.min.js")));
}
} // namespace

namespace {
TEST(WebSnapshotter, pages_render_with_the_vendor_libraries)
{
    // Both files must be present, as the page needs them to render; GTEST_SKIP leaves the test at
    // once.
    if (!QFile::exists(QStringLiteral("/usr/share/nodejs/react-dom/umd/react-dom.production.min.js"))
        || !QFile::exists(QStringLiteral(VANTLE_TEST_SOURCE_DIR "/resources/WebVendor/babel.min.js")))
        GTEST_SKIP() << "vendor libraries missing: run scripts/install-deps.sh";
    TempProject project;
    // The browser does not run a script of type text/babel itself: Babel has to compile the JSX in
    // the page and React has to render it. "Hello 2" therefore appears only if all three libraries
    // were in the vendor folder before the page asked for them.
    project.write(QStringLiteral("app.html"),
                  "<html><head><meta charset=\"utf-8\"></head><body><div id=\"root\"></div>"
                  "<script src=\"vendor/react.production.min.js\"></script>"
                  "<script src=\"vendor/react-dom.production.min.js\"></script>"
                  "<script src=\"vendor/babel.min.js\"></script>"
                  "<script type=\"text/babel\">ReactDOM.createRoot(document.getElementById('root')).render(<b>Hello {1 "
                  "+ 1}</b>);</script>"
                  "</body></html>");
    Outcome outcome;
    auto snapshotter = snap(project, QStringLiteral("app.html"),
                            QStringLiteral("document.getElementById('root').textContent"), outcome);
    ASSERT_TRUE(waitUntil([&] { return outcome.calls > 0; }, 20000));
    ASSERT_TRUE(outcome.result.ok);
    EXPECT_EQ(json(outcome.result.payload).value(QStringLiteral("value")).toString(), QStringLiteral("Hello 2"))
        << outcome.result.payload.toStdString();
    EXPECT_TRUE(project.exists(QStringLiteral("vendor/babel.min.js")));
}
} // namespace
