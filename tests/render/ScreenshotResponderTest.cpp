/*
 * Runs screenshot requests against temporary projects and checks the JSON answer left in
 * .vantle/shot_result.json. respond() carries one request to its end and parses that file; the
 * rules for ids and page paths are also tested directly through static calls. An answer holds a
 * picture path, a script result or an error, and the tests check as well that no picture or folder
 * appears where none belongs.
 */
#include "RenderTestSupport.h"

#include "render/ScreenshotResponder.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using vantle::test::TempProject;
using vantle::test::waitUntil;

namespace {

// Waits for the finished callback before reading, as the answer is written by then. A missing or
// malformed file yields an empty object, so a test that only looks for absent keys would pass by
// accident; each caller therefore also checks a value that must be there. The wait uses EXPECT
// because ASSERT cannot be used in a function that returns a value.
QJsonObject respond(const TempProject &project, ScreenshotResponder::Request request)
{
    bool done = false;
    // Declared after the flag its callback captures by reference, so the flag outlives the
    // responder.
    ScreenshotResponder responder(project.path(), std::move(request), [&] { done = true; });
    EXPECT_TRUE(waitUntil([&] { return done; }, 20000));
    return QJsonDocument::fromJson(project.read(QStringLiteral(".vantle/shot_result.json"))).object();
}

TEST(ScreenshotResponder, ids_are_plain_file_names)
{
    // A dot is fine inside a name but not at its start or doubled.
    for (const char *good : {"shot-1", "A_B.c", "0"})
        EXPECT_TRUE(ScreenshotResponder::isSafeId(QString::fromUtf8(good))) << good;
    for (const char *bad : {"", "../x", "a/b", ".hidden", "a..b", "x y", "a\\b", "semi;colon"})
        EXPECT_FALSE(ScreenshotResponder::isSafeId(QString::fromUtf8(bad))) << bad;
    // Made of an allowed letter throughout, so only its length of 129 can be the reason for
    // refusal.
    EXPECT_FALSE(ScreenshotResponder::isSafeId(QString(129, u'a')));
}

TEST(ScreenshotResponder, pages_stay_inside_the_project)
{
    TempProject project;
    TempProject outside;
    project.write(QStringLiteral("site/index.html"), "x");
    outside.write(QStringLiteral("secret.html"), "s");
    // The link lies inside the project but leads out of it, so comparing the path's text is not
    // enough; the target has to be resolved.
    QFile::link(outside.filePath(QStringLiteral("secret.html")), project.filePath(QStringLiteral("link.html")));
    EXPECT_TRUE(ScreenshotResponder::pageInside(project.path(), QStringLiteral("site/index.html")).has_value());
    // A ".." is not refused as such; what counts is where the path ends up.
    EXPECT_TRUE(ScreenshotResponder::pageInside(project.path(), QStringLiteral("site/../site/index.html")).has_value());
    EXPECT_FALSE(ScreenshotResponder::pageInside(project.path(), QStringLiteral("../x.html")).has_value());
    EXPECT_FALSE(ScreenshotResponder::pageInside(project.path(), outside.filePath(QStringLiteral("secret.html"))).has_value());
    EXPECT_FALSE(ScreenshotResponder::pageInside(project.path(), QStringLiteral("link.html")).has_value());
    EXPECT_FALSE(ScreenshotResponder::pageInside(project.path(), QString()).has_value());
}

TEST(ScreenshotResponder, writes_the_png_and_its_path_with_the_page_errors)
{
    TempProject project;
    // A plain green page makes a single pixel enough to prove that the page was painted before the
    // picture was taken.
    project.write(QStringLiteral("index.html"), "<html><body style=\"background:#00ff00\"><script>console.error('oops')</script></body></html>");
    // The fields are id, page, optional script, width and height. With no script given, the answer
    // is a picture.
    const QJsonObject result = respond(project, {QStringLiteral("s1"), QStringLiteral("index.html"), std::nullopt, 200, 100});
    EXPECT_EQ(result.value(QStringLiteral("id")).toString(), QStringLiteral("s1"));
    const QString png = result.value(QStringLiteral("png_path")).toString();
    EXPECT_EQ(png, project.filePath(QStringLiteral(".vantle/screenshots/s1.png")));
    const QImage image(png);
    EXPECT_EQ(image.size(), QSize(200, 100));
    EXPECT_EQ(image.pixelColor(50, 50), QColor(0, 255, 0));
    EXPECT_EQ(result.value(QStringLiteral("errors")).toArray(), QJsonArray{QStringLiteral("oops")});
    EXPECT_FALSE(result.contains(QStringLiteral("error")));
}

TEST(ScreenshotResponder, a_png_that_cannot_be_written_is_an_error_not_a_path)
{
    TempProject project;
    project.write(QStringLiteral("index.html"), "<p>x</p>");
    // A file in the folder's place makes writing fail whatever rights the test runs with.
    project.write(QStringLiteral(".vantle/screenshots"), "a file where the folder should be");
    const QJsonObject result = respond(project, {QStringLiteral("s2"), QStringLiteral("index.html"), std::nullopt});
    EXPECT_FALSE(result.contains(QStringLiteral("png_path")));
    // Only the start is compared, leaving the rest of the message free to vary.
    EXPECT_TRUE(result.value(QStringLiteral("error")).toString().startsWith(QLatin1String("could not write the screenshot")));
}

TEST(ScreenshotResponder, answers_a_script_with_its_result_object)
{
    TempProject project;
    project.write(QStringLiteral("page.html"), "<html><head><title>Hi</title></head><body></body></html>");
    const QJsonObject result = respond(project, {QStringLiteral("s3"), QStringLiteral("page.html"), QStringLiteral("document.title")});
    // The script's result is itself JSON packed into a string, so it is parsed a second time.
    const QJsonObject js = QJsonDocument::fromJson(result.value(QStringLiteral("js_result")).toString().toUtf8()).object();
    EXPECT_TRUE(js.value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(js.value(QStringLiteral("value")).toString(), QStringLiteral("Hi"));
    // A request with a script leaves no picture behind.
    EXPECT_FALSE(project.exists(QStringLiteral(".vantle/screenshots/s3.png")));
}

TEST(ScreenshotResponder, refuses_outside_pages_and_unsafe_ids_without_rendering)
{
    TempProject project;
    const QJsonObject outside = respond(project, {QStringLiteral("s4"), QStringLiteral("../../etc/hostname"), std::nullopt});
    EXPECT_EQ(outside.value(QStringLiteral("error")).toString(), QStringLiteral("page is outside the project folder"));
    // This project has no index.html, yet the answer names the id, so a bad id is reported ahead
    // of a missing page.
    const QJsonObject badId = respond(project, {QStringLiteral("../../evil"), QStringLiteral("index.html"), std::nullopt});
    EXPECT_EQ(badId.value(QStringLiteral("error")).toString(), QStringLiteral("invalid screenshot id"));
    // Neither refusal may get as far as creating the picture folder.
    EXPECT_FALSE(project.exists(QStringLiteral(".vantle/screenshots")));
}

TEST(ScreenshotResponder, pages_render_with_the_vendor_libraries_from_the_system_packages)
{
    // One library comes from a system package and the other from the source tree, so a machine
    // without either skips the test instead of failing it.
    if (!QFile::exists(QStringLiteral("/usr/share/nodejs/react-dom/umd/react-dom.production.min.js"))
        || !QFile::exists(QStringLiteral(VANTLE_TEST_SOURCE_DIR "/resources/WebVendor/babel.min.js")))
        GTEST_SKIP() << "vendor libraries missing: run scripts/install-deps.sh";
    TempProject project;
    // The page refers to vendor/ although the test writes no such folder; the responder has to
    // supply it before the page loads.
    project.write(QStringLiteral("app.html"),
                  "<html><head><meta charset=\"utf-8\"></head><body><div id=\"root\"></div>"
                  "<script src=\"vendor/react.production.min.js\"></script>"
                  "<script src=\"vendor/react-dom.production.min.js\"></script>"
                  "<script src=\"vendor/babel.min.js\"></script>"
                  "<script type=\"text/babel\">ReactDOM.createRoot(document.getElementById('root')).render(<b>Hello {1 + 1}</b>);</script>"
                  "</body></html>");
    const QJsonObject result = respond(project, {QStringLiteral("s5"), QStringLiteral("app.html"),
                                                 QStringLiteral("document.getElementById('root').textContent")});
    const QJsonObject js = QJsonDocument::fromJson(result.value(QStringLiteral("js_result")).toString().toUtf8()).object();
    // "Hello 2" appears only if Babel compiled the JSX, React evaluated 1 + 1 and the script ran
    // after rendering. The raw answer is printed on failure, as it may hold the script's error.
    EXPECT_EQ(js.value(QStringLiteral("value")).toString(), QStringLiteral("Hello 2")) << result.value(QStringLiteral("js_result")).toString().toStdString();
    EXPECT_TRUE(project.exists(QStringLiteral("vendor/babel.min.js")));
}

} // namespace
