#include "render/WebController.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>

WebController::WebController(QObject *parent)
    : QObject(parent)
{
}

void WebController::copyText(std::function<void(bool)> done)
{
    if (!m_webView)
        return;
    QPointer<WebController> self(this);
    // In the app's own world: it runs also where the page's scripts may not.
    m_webView->page()->runJavaScript(QStringLiteral("document.body.innerText"), QWebEngineScript::ApplicationWorld,
                                     [self, done](const QVariant &result) {
        if (!self)
            return;
        const QString text = result.typeId() == QMetaType::QString ? result.toString().trimmed() : QString();
        if (text.isEmpty()) {
            if (done)
                done(false);
            return;
        }
        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(text);
        if (done)
            done(true);
    });
}

void WebController::copyTextFlashing(QObject *context, int shownMs, std::function<void(bool)> show)
{
    const QPointer<QObject> guard(context);
    copyText([guard, shownMs, show = std::move(show)](bool copied) {
        if (!guard || !copied)
            return;
        show(true);
        QTimer::singleShot(shownMs, guard, [show] { show(false); });
    });
}

QString WebController::findScript(const QString &text)
{
    QString escaped = text;
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'"', QStringLiteral("\\\""));
    // Line ends would end the literal early; the search field has none, pasted text may.
    escaped.replace(u'\n', QStringLiteral("\\n"));
    escaped.replace(u'\r', QStringLiteral("\\r"));
    return QStringLiteral("window.find(\"%1\", false, false, true)").arg(escaped);
}

void WebController::find(const QString &text)
{
    if (!m_webView || text.isEmpty())
        return;
    m_webView->page()->runJavaScript(findScript(text), QWebEngineScript::ApplicationWorld);
}
