#pragma once

#include "support/Wait.h"

#include <QVariant>
#include <QWebEnginePage>

namespace vantle::test {

// Runs a script in the page and waits for its result.
inline QVariant evaluate(QWebEnginePage *page, const QString &script, int timeoutMs = 5000)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant &value) {
        result = value;
        done = true;
    });
    waitUntil([&] { return done; }, timeoutMs);
    return result;
}

inline bool waitForLoad(QWebEnginePage *page, int timeoutMs = 10000)
{
    // The view starts on about:blank; wait for the page itself.
    return waitUntil([&] { return evaluate(page, QStringLiteral("location.href !== 'about:blank' && document.readyState === 'complete'"), 500).toBool(); },
                     timeoutMs);
}

// A card page as the console builds them: reports its body height to the
// "resize" handler on load and after each toggle of a details element.
inline QString cardPage(const QString &body)
{
    return QStringLiteral("<!doctype html><html><head><meta name=\"viewport\" content=\"width=device-width\">"
                          "<style>body{margin:0;font-family:var(--mono);background:var(--bg);color:var(--fg)}</style></head><body>")
        + body
        + QStringLiteral("<script>function reportHeight(){var h=window.webkit&&window.webkit.messageHandlers&&"
                         "window.webkit.messageHandlers.resize;if(h)h.postMessage(document.body.scrollHeight);}"
                         "window.addEventListener('load',reportHeight);"
                         "document.querySelectorAll('details').forEach(function(d){d.addEventListener('toggle',"
                         "function(){requestAnimationFrame(reportHeight);});});</script></body></html>");
}

} // namespace vantle::test
