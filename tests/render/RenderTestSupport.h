#pragma once

#include "support/Wait.h"

#include <QTest>
#include <QVariant>

#include <memory>
#include <QWindow>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace vantle::test {

// Runs a script in the page and waits for its result. The main world sees
// the page's own globals; the application world runs also where the page's
// scripts are off.
inline QVariant evaluate(QWebEnginePage *page, const QString &script, int timeoutMs = 5000,
                         quint32 world = QWebEngineScript::MainWorld)
{
    // Shared with the callback: a result that arrives after the wait gave up
    // must not write into this finished call.
    struct Outcome
    {
        QVariant result;
        bool done = false;
    };
    auto outcome = std::make_shared<Outcome>();
    page->runJavaScript(script, world, [outcome](const QVariant &value) {
        outcome->result = value;
        outcome->done = true;
    });
    waitUntil([&] { return outcome->done; }, timeoutMs);
    return outcome->result;
}

inline bool waitForLoad(QWebEnginePage *page, int timeoutMs = 10000)
{
    // The view starts on about:blank; wait for the page itself.
    return waitUntil(
        [&] {
            return evaluate(page,
                            QStringLiteral("location.href !== 'about:blank' && document.readyState === 'complete'"),
                            500, QWebEngineScript::ApplicationWorld)
                .toBool();
        },
        timeoutMs);
}

// Clicks an element of the view's page as the user would: a real mouse click
// on the view at the element's centre. False when the element has no box or
// the page never sees the pointer over it.
//
// Chromium routes input only once it has a frame of the view at its current
// size; on a busy machine a click sent right after a load or a resize can be
// dropped. The pointer is moved onto the element until the page reports the
// hover, which is harmless to repeat, and only then pressed, exactly once.
//
// The probes run in the application world, so a page without scripts of
// its own is clicked alike.
inline bool clickFound(QWebEngineView *view, const QString &findElement, int timeoutMs = 15000)
{
    constexpr quint32 World = QWebEngineScript::ApplicationWorld;
    const QVariantList centre
        = evaluate(view->page(),
                   QStringLiteral("(function(){var e=%1;if(!e)return [];"
                                  "window.__vantleHovered=false;"
                                  "document.addEventListener('mousemove',function(m){"
                                  "if(e.contains(m.target))window.__vantleHovered=true;},true);"
                                  "var r=e.getBoundingClientRect();return [r.x+r.width/2,r.y+r.height/2];})()")
                       .arg(findElement),
                   5000, World)
              .toList();
    if (centre.size() != 2)
        return false;
    if (!QTest::qWaitForWindowExposed(view->window()))
        return false;
    // The page's input arrives through the view's render widget.
    QWidget *target = view->focusProxy();
    if (!target)
        return false;
    // Through the window, as the platform delivers a real click.
    const QPoint point = target->mapTo(view->window(), QPoint(int(centre[0].toDouble()), int(centre[1].toDouble())));
    QWindow *window = view->window()->windowHandle();
    int nudge = 0;
    const bool hovered = waitUntil(
        [&] {
            // A move to the same spot may not be sent again: alternate by a pixel.
            QTest::mouseMove(window, point + QPoint(nudge++ % 2, 0));
            return waitUntil(
                [&] {
                    return evaluate(view->page(), QStringLiteral("window.__vantleHovered === true"), 5000, World)
                        .toBool();
                },
                300);
        },
        timeoutMs);
    if (!hovered)
        return false;
    QTest::mousePress(window, Qt::LeftButton, {}, point);
    QTest::mouseRelease(window, Qt::LeftButton, {}, point, 20);
    return true;
}

// Clicks the element with that id (see clickFound).
inline bool clickElement(QWebEngineView *view, const QString &id, int timeoutMs = 15000)
{
    return clickFound(view, QStringLiteral("document.getElementById('%1')").arg(id), timeoutMs);
}

// Clicks the first element the CSS selector finds (see clickFound).
inline bool clickSelector(QWebEngineView *view, const QString &selector, int timeoutMs = 15000)
{
    return clickFound(view, QStringLiteral("document.querySelector('%1')").arg(selector), timeoutMs);
}

// A card page as the console builds them: reports its body height to the
// "resize" handler on load and after each toggle of a details element.
inline QString reportingCardPage(const QString &body)
{
    return QStringLiteral("<!doctype html><html><head><meta name=\"viewport\" content=\"width=device-width\">"
                          "<style>body{margin:0;font-family:var(--mono);background:var(--bg);color:var(--fg)}</style></"
                          "head><body>")
           + body
           + QStringLiteral("<script>function reportHeight(){var h=window.webkit&&window.webkit.messageHandlers&&"
                            "window.webkit.messageHandlers.resize;if(h)h.postMessage(document.body.scrollHeight);}"
                            "window.addEventListener('load',reportHeight);"
                            "document.querySelectorAll('details').forEach(function(d){d.addEventListener('toggle',"
                            "function(){requestAnimationFrame(reportHeight);});});</script></body></html>");
}

} // namespace vantle::test
