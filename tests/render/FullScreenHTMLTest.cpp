/*
 * Drives the full-screen HTML viewer through its real widgets: typed searches, copying, closing,
 * and painting in a window or embedded in another widget. Key presses and clicks go in
 * synchronously while the page answers later, so the tests wait for the load and then poll the
 * page's selection, the copied state or the pixels on screen. Two script helpers read the
 * selection back from the page, which tells at which match a search stopped. The last test uses a
 * controller that has no page at all.
 */
#include "RenderTestSupport.h"

#include "render/FullScreenHTML.h"
#include "render/WebController.h"
#include "chrome/WindowControls.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/TestTheme.h"
#include "theme/ThemeStore.h"

#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <memory>

using vantle::test::evaluate;
using vantle::test::isOneColour;
using vantle::test::saveScreenshot;
using vantle::test::shownOnScreen;
using vantle::test::waitForLoad;
using vantle::test::waitUntil;

namespace {

// String() turns the Selection object into its text, since a script result comes back as plain
// data.
QString selection(FullScreenHTML &viewer)
{
    return evaluate(viewer.webView()->page(), QStringLiteral("String(window.getSelection())")).toString();
}

// Which occurrence (0-based) of the selected text is selected.
int selectedOccurrence(FullScreenHTML &viewer)
{
    // Counts how often the selected text occurs, ignoring case, between the start of the body and
    // the selection. With the second paragraph's ALPHA selected, the text before it is "alpha
    // beta", which holds one match, so the result is 1. Without a selection it is -1.
    return evaluate(viewer.webView()->page(),
                    QStringLiteral(
                        "(function(){var s=window.getSelection();if(!s.rangeCount)return -1;var r=s.getRangeAt(0);"
                        "var "
                        "pre=document.createRange();pre.setStart(document.body,0);pre.setEnd(r.startContainer,r."
                        "startOffset);"
                        "var before=pre.toString().toLowerCase(),needle=s.toString().toLowerCase(),n=0,i=0;"
                        "while((i=before.indexOf(needle,i))!==-1){n++;i+=needle.length;}return n;})()"))
        .toInt();
}

TEST(FullScreenHTML, searches_with_return_stepping_through_matches_in_any_case)
{
    vantle::test::TestTheme themeStore;
    FullScreenHTML viewer(
        QStringLiteral(
            "<html><head></head><body><p>alpha beta</p><p>ALPHA gamma</p><p>say \"x\\y\" now</p></body></html>"),
        QStringLiteral("Output"), themeStore);
    viewer.show();
    ASSERT_TRUE(waitForLoad(viewer.webView()->page()));
    EXPECT_GE(viewer.width(), 700);
    EXPECT_GE(viewer.height(), 500);
    EXPECT_EQ(viewer.size(), QSize(900, 680));

    // The typed case matches neither paragraph, and the selection returns the page's own spelling:
    // alpha for the first match, ALPHA for the second. That lets the waits below tell the two
    // apart.
    QTest::keyClicks(viewer.searchField(), QStringLiteral("Alpha"));
    EXPECT_TRUE(viewer.clearSearchButton()->isVisibleTo(&viewer));
    QTest::keyClick(viewer.searchField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return selection(viewer) == QLatin1String("alpha"); }))
        << selection(viewer).toStdString();
    EXPECT_EQ(selectedOccurrence(viewer), 0);

    QTest::keyClick(viewer.searchField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return selection(viewer) == QLatin1String("ALPHA"); }));
    EXPECT_EQ(selectedOccurrence(viewer), 1);

    QTest::keyClick(viewer.searchField(), Qt::Key_Return); // wraps to the first
    ASSERT_TRUE(waitUntil([&] { return selectedOccurrence(viewer) == 0; }));

    // Quotes and backslashes are searched for as typed.
    viewer.searchField()->setText(QStringLiteral("\"x\\y\""));
    QTest::keyClick(viewer.searchField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return selection(viewer) == QLatin1String("\"x\\y\""); }))
        << selection(viewer).toStdString();

    // Clearing the field keeps the selection.
    viewer.clearSearchButton()->click();
    EXPECT_TRUE(viewer.searchField()->text().isEmpty());
    EXPECT_FALSE(viewer.clearSearchButton()->isVisibleTo(&viewer));
    EXPECT_EQ(selection(viewer), QStringLiteral("\"x\\y\""));
}

TEST(FullScreenHTML, copies_visible_text_but_not_white_space)
{
    vantle::test::TestTheme themeStore;
    FullScreenHTML viewer(QStringLiteral("<html><head></head><body>\n  <h1>Report</h1><p>all good</p>\n</body></html>"),
                          QStringLiteral("Output"), themeStore);
    viewer.show();
    ASSERT_TRUE(waitForLoad(viewer.webView()->page()));
    viewer.copyButton()->click();
    ASSERT_TRUE(waitUntil([&] { return viewer.copied(); }));
    EXPECT_EQ(viewer.copyButton()->text(), QStringLiteral("Copied"));
    // The heading and the paragraph are blocks, so a blank line separates them, and the white
    // space around them in the source is gone.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Report\n\nall good"));
    ASSERT_TRUE(waitUntil([&] { return !viewer.copied(); }, 30000));
    EXPECT_EQ(viewer.copyButton()->text(), QStringLiteral("Copy"));

    // A known clipboard value shows whether the blank page's copy writes anything.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    FullScreenHTML blank(QStringLiteral("<html><body>   \n  </body></html>"), QStringLiteral("Output"), themeStore);
    blank.show();
    ASSERT_TRUE(waitForLoad(blank.webView()->page()));
    // copied starts out true, so the false checked below must have come from the callback.
    bool answered = false, copied = true;
    // The controller is called directly because the viewer's copied() reads false both before and
    // after a refused copy; the callback marks when the answer is in.
    blank.controller()->copyText([&](bool ok) {
        answered = true;
        copied = ok;
    });
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    EXPECT_FALSE(copied);
    EXPECT_FALSE(blank.copied());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

TEST(FullScreenHTML, with_an_on_close_action_both_controls_call_it_and_nothing_else)
{
    vantle::test::TestTheme themeStore;
    int closes = 0;
    FullScreenHTML viewer(QStringLiteral("<p>help</p>"), QStringLiteral("Help"), themeStore, [&] { ++closes; });
    viewer.show();
    // Close, zoom and Escape each add one to closes, giving 3, and the viewer stays visible: with
    // an action given, hiding it is left to that action.
    viewer.windowControls()->buttonWidget(WindowControls::Button::close)->click();
    viewer.windowControls()->buttonWidget(WindowControls::Button::zoom)->click();
    QTest::keyClick(viewer.searchField(), Qt::Key_Escape);
    EXPECT_EQ(closes, 3);
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_EQ(viewer.windowControls()->buttonWidget(WindowControls::Button::minimise), nullptr);

    // Without an action, the close button and Escape hide the dialog themselves.
    FullScreenHTML plain(QStringLiteral("<p>x</p>"), QStringLiteral("Output"), themeStore);
    plain.show();
    plain.windowControls()->buttonWidget(WindowControls::Button::close)->click();
    EXPECT_FALSE(plain.isVisible());
    EXPECT_EQ(plain.result(), QDialog::Rejected);

    FullScreenHTML escaped(QStringLiteral("<p>x</p>"), QStringLiteral("Output"), themeStore);
    escaped.show();
    QTest::keyClick(escaped.searchField(), Qt::Key_Escape);
    EXPECT_FALSE(escaped.isVisible());
}

// Also run on the virtual display (see CMakeLists.txt), where the web view
// is composed into its window as on a desktop.
TEST(FullScreenHTMLOnDisplay, a_page_painting_its_own_background_reaches_the_screen_in_a_window_and_embedded)
{
    vantle::test::TestTheme themeStore;
    const QString page = QStringLiteral("<html><head></head><body style='background:#203040'>"
                                        "<h1>Report</h1><p>all good</p></body></html>");
    for (const bool embedded : {false, true}) {
        SCOPED_TRACE(embedded ? "embedded" : "window");
        QWidget host;
        host.resize(900, 680);
        FullScreenHTML *viewer = embedded ? new FullScreenHTML(page, QStringLiteral("Help"), themeStore, [] {}, &host)
                                          : new FullScreenHTML(page, QStringLiteral("Output"), themeStore);
        // Only the stand-alone viewer is owned here. The embedded one is a child of host, which
        // deletes it, so this pointer stays null to avoid a second delete.
        std::unique_ptr<FullScreenHTML> window(embedded ? nullptr : viewer);
        if (embedded) {
            // This comes before host.show(): a QDialog is a window even with a parent, and showing
            // a parent shows its child widgets but not its child windows. As a plain widget its
            // geometry is also relative to host.
            viewer->setWindowFlags(Qt::Widget); // as the conversation screen lays it over itself
            viewer->setGeometry(host.rect());
            host.show();
        } else {
            viewer->show();
        }
        // When embedded, window() is host; otherwise it is the viewer itself.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer->window()));
        ASSERT_TRUE(waitForLoad(viewer->webView()->page()));
        EXPECT_EQ(evaluate(viewer->webView()->page(), QStringLiteral("document.body.innerText")).toString(),
                  QStringLiteral("Report\n\nall good"));
        // The page, not the viewer's own background, is what the user sees.
        EXPECT_TRUE(waitUntil([&] { return !isOneColour(shownOnScreen(*viewer->webView())); }, 15000));
        ASSERT_TRUE(saveScreenshot(shownOnScreen(*viewer),
                                   embedded ? QStringLiteral("viewer-embedded") : QStringLiteral("viewer-window")));
    }
}

TEST(WebController, does_nothing_without_a_web_view)
{
    WebController controller;
    bool called = false;
    // Without a view, copyText returns without calling back, unlike the blank page above, which
    // answers false. A caller must not wait for an answer here.
    controller.copyText([&](bool) { called = true; });
    controller.find(QStringLiteral("x"));
    EXPECT_FALSE(called);
}

} // namespace
