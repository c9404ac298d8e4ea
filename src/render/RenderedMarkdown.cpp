#include "render/RenderedMarkdown.h"

#include "core/Theme.h"
#include "render/MarkdownHTML.h"
#include "render/WebPage.h"

#include <QJsonValue>
#include <QTimer>

#include <cmath>

RenderedMarkdown::RenderedMarkdown(HeightHandler onHeight, QWidget *parent)
    : QWebEngineView(parent)
    , m_onHeight(std::move(onHeight))
    , m_page(new WebPage(this))
{
    m_page->addMessageHandler(QStringLiteral("mdheight"), [this](const QJsonValue &body) {
        if (!body.isDouble() || !std::isfinite(body.toDouble()))
            return;
        // After the message has been handled, as a queued call.
        QTimer::singleShot(0, this, [this, height = body.toDouble()] {
            if (m_onHeight)
                m_onHeight(height);
        });
    });
    // The notebook's own background shows through the page.
    m_page->setBackgroundColor(Qt::transparent);
    setPage(m_page);
}

QString RenderedMarkdown::pageHTML(const QString &markdown)
{
    return MarkdownHTML::cellPage(markdown, themeCSSRootBlock());
}

void RenderedMarkdown::update(const QString &html, const QString &paletteKey)
{
    const QString key = html + paletteKey;
    if (key == m_loaded)
        return;
    m_loaded = key;
    ++m_loadCount;
    m_page->loadHtml(html);
}
