#pragma once

#include "support/Wait.h"

#include <QVariant>
#include <QWebEnginePage>

#include <memory>

namespace vantle::test {

// Runs a script in the page and waits for its result; an invalid QVariant
// after `timeoutMs`. A result that comes later lands in the shared state, not
// in this call's finished frame.
inline QVariant evaluate(QWebEnginePage *page, const QString &script, int timeoutMs = 5000)
{
    struct Outcome
    {
        QVariant result;
        bool done = false;
    };
    const auto outcome = std::make_shared<Outcome>();
    page->runJavaScript(script, [outcome](const QVariant &value) {
        outcome->result = value;
        outcome->done = true;
    });
    waitUntil([&] { return outcome->done; }, timeoutMs);
    return outcome->result;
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
