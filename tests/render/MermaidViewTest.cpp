/*
 * Loads `MermaidView` with the real library and checks what its page draws, repairs, refuses and
 * exports. Most tests hand a source to the view, poll the page until it holds an SVG or an error
 * text, and then question its DOM and script functions. Tests that need the library skip
 * themselves when it cannot be read; the checks of theme directives and export messages need no
 * page. The display test at the end judges pixels on the screen, as a diagram may exist in the DOM
 * without being visible.
 */
#include "RenderTestSupport.h"

#include "render/MermaidExport.h"
#include "render/MermaidView.h"
#include "render/WebPage.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/TempProject.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <gtest/gtest.h>

using vantle::test::evaluate;
using vantle::test::saveScreenshot;
using vantle::test::screenshotFolder;
using vantle::test::TempProject;
using vantle::test::waitUntil;

namespace {

// An upper limit for the waits on the page, not a delay: each wait ends as soon as its condition
// holds.
constexpr int RenderTimeoutMs = 30000;

// The shipped build, placed by scripts/fetch-web-vendor.sh (or another one
// named by VANTLE_MERMAID_JS, to try a candidate version).
QString shippedLibrary()
{
    // Unset and empty count the same, and both lead to the library in the source tree.
    const QString other = qEnvironmentVariable("VANTLE_MERMAID_JS");
    QFile file(other.isEmpty() ? QStringLiteral(VANTLE_TEST_SOURCE_DIR "/resources/WebVendor/mermaid.min.js") : other);
    // An unreadable file gives an empty string, which `REQUIRE_MERMAID` takes as the sign to skip.
    // A wrong path in the variable therefore skips the tests instead of failing them.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// This has to be a macro: `GTEST_SKIP` returns from the function it stands in, so within a helper
// function the test itself would run on.
#define REQUIRE_MERMAID(library)                                                                                       \
    if ((library).isEmpty())                                                                                           \
    GTEST_SKIP() << "mermaid.min.js missing: run scripts/install-deps.sh"

// A shown view with the helpers to question its page. Tests that draw several unrelated sources
// make a new one for each, so no earlier picture can be taken for the new result.
struct Diagram
{
    MermaidView view;
    Diagram(const QString &library)
        : view(library, nullptr)
    {
        view.resize(700, 500);
        view.show();
    }
    // "svg" once drawn, the error's text once shown, else empty.
    QString outcome()
    {
        // Also empty while the page has no `out` element yet, so polling may start before the page
        // is loaded.
        return evaluate(view.page(), QStringLiteral("(function(){var o=document.getElementById('out');"
                                                    "if(!o)return '';if(o.querySelector('svg'))return 'svg';"
                                                    "var e=o.querySelector('.err');return e?e.textContent:'';})()"))
            .toString();
    }
    QString waitForOutcome()
    {
        QString result;
        // The value that ends the wait is the one returned; after a timeout it is empty and the
        // caller's comparison fails. Any outcome ends the wait, even one left from an earlier
        // source, so this suits only the first source of a view.
        waitUntil([&] { return !(result = outcome()).isEmpty(); }, RenderTimeoutMs);
        return result;
    }
    QVariant js(const QString &script) { return evaluate(view.page(), script); }
    // A picture of the view once the engine has painted the diagram (two
    // frames later), when pictures are wanted.
    void screenshot(const QString &name)
    {
        // Without a folder for pictures the waiting below would be wasted time.
        if (screenshotFolder().isEmpty())
            return;
        // The flag is set back first, or the 1 from an earlier picture would end the wait at once.
        // An animation callback runs before its frame is painted, so only the second one shows
        // that a frame has gone by. The closing 0 gives the script a plain number as its result.
        js(QStringLiteral("window.__painted = 0; requestAnimationFrame(function () {"
                          " requestAnimationFrame(function () { window.__painted = 1; }); }); 0"));
        waitUntil([&] { return js(QStringLiteral("window.__painted")).toInt() == 1; }, RenderTimeoutMs);
        QTest::qWait(200); // the frame travels to the widget after the page's callback
        EXPECT_TRUE(saveScreenshot(view, name));
    }
};

TEST(MermaidView, draws_the_four_common_diagrams_offline)
{
    const QString library = shippedLibrary();
    REQUIRE_MERMAID(library);
    const QString sources[] = {
        QStringLiteral("flowchart LR\n  A[Start] --> B{Choice}\n  B -->|yes| C[Done]"),
        QStringLiteral("sequenceDiagram\n  Alice->>Bob: Hello\n  Bob-->>Alice: Hi"),
        QStringLiteral("classDiagram\n  class Animal {\n    +String name\n    +speak()\n  }\n  Animal <|-- Dog"),
        QStringLiteral("stateDiagram-v2\n  [*] --> Idle\n  Idle --> Busy\n  Busy --> [*]"),
    };
    for (const QString &source : sources) {
        Diagram diagram(library);
        diagram.view.setSource(source);
        EXPECT_EQ(diagram.waitForOutcome(), QStringLiteral("svg")) << source.toStdString();
        // The picture is named after the first word of the source. "classDiagram\n  class Animal"
        // is cut at the first space to "classDiagram\n" and then at the line feed, which gives
        // "mermaid-classDiagram".
        diagram.screenshot(
            QStringLiteral("mermaid-%1").arg(source.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('\n'), 0, 0)));
        // `QWebEnginePage::setHtml` cannot show content above 2 MB, so a page that carries the
        // library has to come through the URL scheme.
        EXPECT_TRUE(diagram.view.page()->servedByScheme()) << "the page with the library passes 2 MB";
    }
}

TEST(MermaidView, unquoted_flowchart_labels_render_after_the_repair)
{
    const QString library = shippedLibrary();
    REQUIRE_MERMAID(library);
    Diagram diagram(library);
    // A path that begins with a slash reads as a shape until it is quoted.
    diagram.view.setSource(QStringLiteral("graph TD\n  A[/etc/hosts file] --> B(Done)"));
    EXPECT_EQ(diagram.waitForOutcome(), QStringLiteral("svg"));
    // The number at the end of the id tells the renders apart: the picture shown comes from the
    // second one, not from the first try with the unquoted label.
    EXPECT_EQ(diagram.js(QStringLiteral("document.querySelector('#out svg').id")).toString(),
              QStringLiteral("vantleDiagram2"));
}

TEST(MermaidView, repair_rules)
{
    const QString library = shippedLibrary();
    REQUIRE_MERMAID(library);
    Diagram diagram(library);
    // This diagram only brings the page up, so that `autoQuote` is defined when the cases call it.
    diagram.view.setSource(QStringLiteral("sequenceDiagram\n  A->>B: x"));
    ASSERT_EQ(diagram.waitForOutcome(), QStringLiteral("svg"));
    struct Case
    {
        const char *source;
        const char *repaired;
    };
    // Labels are quoted inside every bracket shape listed here and between the bars of an edge,
    // while a label that already has quotes stays as it is. The first word, after any blank space,
    // must be exactly "graph" or "flowchart": "graphs TD" and a sequence diagram come back
    // unchanged.
    const Case cases[] = {
        {"flowchart LR\nA[[a b]] --> B{{c}}", "flowchart LR\nA[[\"a b\"]] --> B{{\"c\"}}"},
        {"graph\nA([x]) --> B[(y)] --> C((z))", "graph\nA([\"x\"]) --> B[(\"y\")] --> C((\"z\"))"},
        {"flowchart TD\nA[already \"quoted\"] -->|go| B", "flowchart TD\nA[already \"quoted\"] -->|\"go\"| B"},
        {"\n  graph TD\nA(x)", "\n  graph TD\nA(\"x\")"},
        {"graphs TD\nA(x)", "graphs TD\nA(x)"},
        {"sequenceDiagram\nA->>B: (x)", "sequenceDiagram\nA->>B: (x)"},
    };
    for (const Case &c : cases) {
        // JSON does the escaping for the script. The source is put in an array, written as
        // ["..."], and stripped of its brackets, which leaves a string literal with its quotes and
        // line feeds escaped.
        const QString script
            = QStringLiteral("autoQuote(%1)")
                  .arg(QString::fromUtf8(
                           QJsonDocument(QJsonArray{QString::fromUtf8(c.source)}).toJson(QJsonDocument::Compact))
                           .mid(1)
                           .chopped(1));
        EXPECT_EQ(diagram.js(script).toString(), QString::fromUtf8(c.repaired)) << c.source;
    }
}

TEST(MermaidView, a_broken_sequence_diagram_shows_its_first_error_as_text)
{
    const QString library = shippedLibrary();
    REQUIRE_MERMAID(library);
    Diagram diagram(library);
    // The error text may quote the source. Put into the page as HTML, the image would fail to load
    // and its handler would change the title; the two checks below look for the element and for
    // that effect.
    diagram.view.setSource(QStringLiteral("sequenceDiagram\n  Alice->>: <img src=x onerror=\"document.title='ran'\">"));
    const QString shown = diagram.waitForOutcome();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Diagram error:\n"))) << shown.toStdString();
    EXPECT_EQ(diagram.js(QStringLiteral("document.querySelectorAll('#out img').length")).toInt(), 0);
    EXPECT_NE(diagram.js(QStringLiteral("document.title")).toString(), QStringLiteral("ran"));
}

TEST(MermaidView, a_missing_library_says_so)
{
    // An empty library is the case under test, so this test does not skip when the file is absent.
    Diagram diagram(QString{});
    diagram.view.setSource(QStringLiteral("graph TD\nA-->B"));
    EXPECT_EQ(diagram.waitForOutcome(), QStringLiteral("Diagram error:\nmermaid failed to load"));
}

TEST(MermaidView, a_theme_directive_gets_the_white_page)
{
    // The key is found whatever its case. The two lines below show that a directive without a
    // theme does not count, nor does the word "theme" in a label.
    EXPECT_TRUE(MermaidView::declaresTheme(QStringLiteral("%%{init: {'Theme': 'forest'}}%%\ngraph TD\nA-->B")));
    EXPECT_FALSE(MermaidView::declaresTheme(QStringLiteral("%%{init: {'look': 'handDrawn'}}%%\ngraph TD\nA-->B")));
    EXPECT_FALSE(MermaidView::declaresTheme(QStringLiteral("graph TD\nA[theme]-->B")));
    // Read only after the checks above, which need no library and so run even where the rest is
    // skipped.
    const QString library = shippedLibrary();
    REQUIRE_MERMAID(library);
    for (const bool themed : {true, false}) {
        Diagram diagram(library);
        diagram.view.setSource(themed ? QStringLiteral("%%{init: {'theme': 'forest'}}%%\ngraph TD\nA-->B")
                                      : QStringLiteral("graph TD\nA-->B"));
        ASSERT_EQ(diagram.waitForOutcome(), QStringLiteral("svg"));
        // 13 is 0x0d, the dark background that the PNG export is checked against as well.
        EXPECT_EQ(diagram.js(QStringLiteral("getComputedStyle(document.body).backgroundColor")).toString(),
                  themed ? QStringLiteral("rgb(255, 255, 255)") : QStringLiteral("rgb(13, 13, 13)"));
        diagram.screenshot(themed ? QStringLiteral("mermaid-themed-white") : QStringLiteral("mermaid-dark"));
    }
}

TEST(MermaidView, zoom_stops_at_its_bounds_and_the_same_source_keeps_the_page)
{
    const QString library = shippedLibrary();
    REQUIRE_MERMAID(library);
    Diagram diagram(library);
    const QString source = QStringLiteral("graph TD\nA-->B");
    diagram.view.setSource(source);
    ASSERT_EQ(diagram.waitForOutcome(), QStringLiteral("svg"));
    // More clicks than the range has room for: the scale has to stop at exactly 8 and not grow
    // with each click. The 80 clicks in the other direction start from there and end at 0.1.
    diagram.js(QStringLiteral("for (var i = 0; i < 40; i++) document.getElementById('zoomIn').click(); 0"));
    EXPECT_DOUBLE_EQ(diagram.js(QStringLiteral("scale")).toDouble(), 8.0);
    diagram.js(QStringLiteral("for (var i = 0; i < 80; i++) document.getElementById('zoomOut').click(); 0"));
    EXPECT_DOUBLE_EQ(diagram.js(QStringLiteral("scale")).toDouble(), 0.1);
    // The marker lives in the page's global object and is lost when a new page is loaded, which
    // makes a reload visible to the checks below.
    diagram.js(QStringLiteral("window.__kept = true; document.getElementById('reset').click(); 0"));
    EXPECT_DOUBLE_EQ(diagram.js(QStringLiteral("scale")).toDouble(), 1.0);
    EXPECT_EQ(diagram.js(QStringLiteral("document.getElementById('out').style.transform")).toString(),
              QStringLiteral("translate(0px, 0px) scale(1)"));

    diagram.view.setSource(source);
    EXPECT_TRUE(diagram.js(QStringLiteral("window.__kept === true")).toBool()) << "same source: no reload";
    diagram.view.setSource(QStringLiteral("graph TD\nA-->C"));
    // A different source does load a new page, but not at once, so the loss of the marker is
    // awaited.
    ASSERT_TRUE(
        waitUntil([&] { return diagram.js(QStringLiteral("window.__kept !== true")).toBool(); }, RenderTimeoutMs));
}

TEST(MermaidView, export_messages)
{
    const auto svg = MermaidExport::fromMessage(QJsonObject{{"format", "svg"}, {"data", "<svg/>"}});
    ASSERT_TRUE(svg.has_value());
    EXPECT_EQ(svg->bytes, QByteArray("<svg/>"));
    EXPECT_EQ(svg->proposedFileName(), QStringLiteral("diagram.svg"));
    // The SVG arrives as plain text, the PNG as a data URL whose base64 part must be decoded. The
    // format also decides the extension of the proposed name.
    const auto png = MermaidExport::fromMessage(QJsonObject{
        {"format", "png"},
        {"data", QStringLiteral("data:image/png;base64,") + QString::fromLatin1(QByteArray("PNGDATA").toBase64())}});
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(png->bytes, QByteArray("PNGDATA"));
    EXPECT_EQ(png->proposedFileName(), QStringLiteral("diagram.png"));
    // In turn: no object at all, an unknown format, data that is a number, no data, and a proper
    // prefix followed by text that is not base64. `QByteArray::fromBase64` skips foreign
    // characters by default, so lenient decoding would turn the last one into junk bytes.
    const QJsonValue refused[] = {
        QJsonValue(QStringLiteral("svg")),
        QJsonObject{{"format", "pdf"}, {"data", "x"}},
        QJsonObject{{"format", "svg"}, {"data", 3}},
        QJsonObject{{"format", "svg"}},
        QJsonObject{{"format", "png"}, {"data", "data:image/png;base64,@@not base64@@"}},
    };
    // The body is wrapped in an array for the message because a `QJsonDocument` cannot hold a bare
    // string.
    for (const QJsonValue &body : refused)
        EXPECT_FALSE(MermaidExport::fromMessage(body).has_value())
            << QJsonDocument(QJsonArray{body}).toJson().toStdString();
}

TEST(MermaidView, svg_and_png_exports_go_through_the_chooser)
{
    const QString library = shippedLibrary();
    REQUIRE_MERMAID(library);
    TempProject folder;
    Diagram diagram(library);
    QStringList proposed;
    QString target;
    // Stands in for the file dialog. Each request is recorded by its proposed name, and an empty
    // `target` plays the user who cancels, as `chosen` is then never called. `target` therefore
    // has to be set before the click.
    diagram.view.setSaveChooser([&](QWidget *, const QString &name, std::function<void(const QString &)> chosen) {
        proposed << name;
        if (!target.isEmpty())
            chosen(target);
    });
    QStringList written;
    QObject::connect(&diagram.view, &MermaidView::exported, [&](const QString &path) { written << path; });
    // HTML labels in the flowchart: the PNG must still come out.
    diagram.view.setSource(QStringLiteral("flowchart LR\n  A[Start here] --> B[End there]"));
    ASSERT_EQ(diagram.waitForOutcome(), QStringLiteral("svg"));

    target = folder.filePath(QStringLiteral("out.svg"));
    diagram.js(QStringLiteral("document.getElementById('svg').click(); 0"));
    // The `exported` signal marks the end of the export, so the file is read only after it has
    // come.
    ASSERT_TRUE(waitUntil([&] { return written.size() == 1; }, RenderTimeoutMs));
    EXPECT_TRUE(folder.read(QStringLiteral("out.svg")).startsWith("<svg"));

    target = folder.filePath(QStringLiteral("out.png"));
    diagram.js(QStringLiteral("document.getElementById('png').click(); 0"));
    // If no file comes, the page's own note is printed as the likely reason.
    ASSERT_TRUE(waitUntil([&] { return written.size() == 2; }, RenderTimeoutMs))
        << diagram.js(QStringLiteral("document.getElementById('note').textContent")).toString().toStdString();
    const QImage image = QImage::fromData(folder.read(QStringLiteral("out.png")), "PNG");
    ASSERT_FALSE(image.isNull());
    const double width = diagram.js(QStringLiteral("sizeOf(document.querySelector('#out svg')).width")).toDouble();
    // The PNG has twice the size of the diagram, with two pixels allowed for rounding: a width of
    // 300 may give 598 to 602.
    EXPECT_NEAR(image.width(), 2 * width, 2);
    EXPECT_EQ(QColor(image.pixel(1, 1)), QColor(0x0d, 0x0d, 0x0d)) << "drawn on the page background";
    EXPECT_EQ(proposed, (QStringList{QStringLiteral("diagram.svg"), QStringLiteral("diagram.png")}));

    // Cancelled: nothing written. A write that fails says so in one line.
    target.clear();
    diagram.js(QStringLiteral("document.getElementById('svg').click(); 0"));
    // Waiting for the third request makes sure the click got as far as the chooser; otherwise an
    // unchanged `written` would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return proposed.size() == 3; }, RenderTimeoutMs));
    EXPECT_EQ(written.size(), 2);
    // The folder does not exist, so the chooser answers but the write fails. The note names the
    // proposed file, and no `exported` signal may follow.
    target = folder.filePath(QStringLiteral("missing/folder/out.svg"));
    diagram.js(QStringLiteral("document.getElementById('svg').click(); 0"));
    ASSERT_TRUE(waitUntil([&] { return diagram.view.noteLabel()->isVisible(); }, RenderTimeoutMs));
    EXPECT_TRUE(diagram.view.noteLabel()->text().startsWith(QStringLiteral("Could not save diagram.svg")));
    EXPECT_EQ(written.size(), 2);

    // Without a drawn diagram both buttons do nothing.
    diagram.view.setSource(QStringLiteral("graph TD\nA[x"));
    // Waits for the error itself: `waitForOutcome` could return "svg" from the picture still on
    // the page.
    ASSERT_TRUE(
        waitUntil([&] { return diagram.outcome().startsWith(QStringLiteral("Diagram error:")); }, RenderTimeoutMs));
    EXPECT_TRUE(diagram.js(QStringLiteral("currentSvg() === null")).toBool());
    diagram.js(QStringLiteral("document.getElementById('svg').click(); document.getElementById('png').click(); 0"));
    // Still the four requests from before: SVG, PNG, the cancelled one and the one that failed to
    // write.
    EXPECT_EQ(proposed.size(), 4);
}

// Also run on the virtual display (see CMakeLists.txt), where the web view
// is composed into its window as on a desktop.
TEST(MermaidViewOnDisplay, a_diagram_added_to_a_shown_window_reaches_the_screen_at_once)
{
    const QString library = shippedLibrary();
    REQUIRE_MERMAID(library);
    // As the Design tab adds it: into a window already on screen.
    QWidget window;
    window.resize(700, 500);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    window.show();
    // The order matters here. The window must be on screen before the view is created, or the case
    // of a late addition would not be tested.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The window owns the view through the parent passed here, so it is not deleted by hand.
    auto *view = new MermaidView(library, &window);
    layout->addWidget(view);
    view->setSource(QStringLiteral("flowchart LR\n  A[Start] --> B{Choice}\n  B -->|yes| C[Done]"));
    view->show();
    // This only proves that the page has its SVG; whether it is visible is decided by the pixels
    // below.
    ASSERT_TRUE(waitUntil([&] { return evaluate(view->page(), QStringLiteral("!!document.querySelector('#out svg')")).toBool(); },
                          RenderTimeoutMs));
    // Takes a new picture of the screen at each call, so the waits below see the current state.
    const auto shown = [&] { return vantle::test::shownOnScreen(*view->webView()); };
    EXPECT_TRUE(waitUntil([&] { return !vantle::test::isOneColour(shown()); }, 15000)) << "a blank pane";
    EXPECT_TRUE(saveScreenshot(shown(), QStringLiteral("mermaid-first-show")));

    // The next diagram, on the white page, replaces it on the screen.
    view->setSource(QStringLiteral("%%{init: {'theme': 'forest'}}%%\ngraph TD\nA-->B"));
    // The dark page of the first diagram cannot satisfy this, so a white corner means that the new
    // page has replaced it on the screen.
    EXPECT_TRUE(waitUntil([&] { return shown().pixelColor(4, 4) == QColor(Qt::white); }, 15000));
}

} // namespace
