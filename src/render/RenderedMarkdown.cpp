#include "render/RenderedMarkdown.h"

#include "render/MarkdownHTML.h"
#include "render/WebPage.h"
#include "theme/Theme.h"

#include <QJsonValue>
#include <QPointer>
#include <QTimer>

#include <cmath>

RenderedMarkdown::RenderedMarkdown(HeightHandler onHeight, QWidget *parent)
    : QWebEngineView(parent)
    , m_onHeight(std::move(onHeight))
    , m_page(new WebPage(this))
{
    m_page->setContent(WebPage::Content::document);
    m_page->addMessageHandler(QStringLiteral("mdheight"), [this](const QJsonValue &body) {
        if (body.isDouble())
            reportHeight(body.toDouble());
    });
    // The page's own report on load travels over the web channel, which may
    // come up late on a busy machine: measure once more when loading ends.
    connect(m_page, &QWebEnginePage::loadFinished, this, &RenderedMarkdown::measureAfterLoad);
    // The notebook's own background shows through the page.
    m_page->setBackgroundColor(Qt::transparent);
    setPage(m_page);
}

void RenderedMarkdown::reportHeight(double height)
{
    if (!std::isfinite(height))
        return;
    // After the message has been handled, as a queued call.
    QTimer::singleShot(0, this, [this, height] {
        if (m_onHeight)
            m_onHeight(height);
    });
}

void RenderedMarkdown::measureAfterLoad(bool ok)
{
    if (!ok)
        return;
    QPointer<RenderedMarkdown> self(this);
    m_page->runJavaScript(QStringLiteral("document.body ? document.body.scrollHeight : null"),
                          [self](const QVariant &value) {
                              bool isNumber = false;
                              const double height = value.toDouble(&isNumber);
                              if (self && isNumber && value.typeId() != QMetaType::QString)
                                  self->reportHeight(height);
                          });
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
    m_loadedHTML = html;
    ++m_loadCount;
    m_page->loadHtml(html);
}

void RenderedMarkdown::reload()
{
    ++m_loadCount;
    m_page->loadHtml(m_loadedHTML);
}
